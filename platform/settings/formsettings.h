#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QAction;
class QLineEdit;
class QMenu;
class QSettings;
class QSplitter;
class QWidget;

namespace pelvane {

class RecentFiles;

// The settings of one window, kept between runs in the user's configuration:
// QSettings(organization = company, application = software, or the program's
// name when there is none), all values under the group named after the window
// (its form name, e.g. "FrmVantry"). A listed property "FontDlg.Font.Name" is the
// value "Name" in the subgroups "FontDlg/Font".
//
// Use: make it a member of the window, declared after everything its getters
// and setters touch; build the list in the constructor, then call restore():
//
//     m_settings.addChecked("MnuGutter.Checked", MnuGutter);
//     m_settings.addInt("PTSplitter1.Position", get, set, 0, 10000);
//     m_settings.restore();
//
// Restore gives each entry whose stored value is present, of the right type and
// in range to its setter; any other entry keeps the window's design value. A
// missing, unreadable or damaged file never stops the program.
// Store happens once per showing: when the window is hidden or closed by the
// program or the user, or when this object is destroyed (a window never shown);
// showing the window again arms the next store. Minimising is not a hide.
class FormSettings : public QObject
{
    Q_OBJECT
public:
    enum Option {
        Placement = 1,       // Left, Top, Width, Height (normal rectangle), ScreenRes
        State = 2,           // MainForm, State (0 normal, 1 minimised, 2 maximised)
        MainForm = 4,        // this is the program's main window (value MainForm)
        RestartAtLogon = 8,  // ask the desktop's session manager to start us again
    };
    Q_DECLARE_FLAGS(Options, Option)

    FormSettings(QWidget *window, const QString &formName, const QString &company,
                 const QString &software = QString(), Options options = Placement);
    ~FormSettings() override;

    // --- The list of persisted properties, bound by path ---
    void addBool(const QString &path, std::function<bool()> get, std::function<void(bool)> set);
    void addInt(const QString &path, std::function<int()> get, std::function<void(int)> set,
                int min = INT_MIN, int max = INT_MAX);
    void addDouble(const QString &path, std::function<double()> get, std::function<void(double)> set);
    void addString(const QString &path, std::function<QString()> get, std::function<void(QString)> set);
    // Common widget properties.
    void addChecked(const QString &path, QAction *item);         // a ticked menu item
    void addChecked(const QString &path, QAbstractButton *box);  // a check box or radio button
    void addText(const QString &path, QLineEdit *edit);          // a field or hidden edit
    void addSplitter(const QString &path, QSplitter *splitter);  // size of the first pane
    // Any Qt property of an object (value converted to the property's type).
    void addProperty(const QString &path, QObject *object, const char *property);

    // --- Recent files (value MRUList): entries inserted before the anchor item ---
    RecentFiles *enableRecentFiles(QMenu *menu, QAction *anchor, int length = 4);
    RecentFiles *recentFiles() const { return m_recent.get(); }

    void restore();
    void store();
    bool armed() const { return m_armed; }

    QString formName() const { return m_formName; }
    // Opens this window's settings store (tests and one-off reads).
    std::unique_ptr<QSettings> openSettings() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QString key; // "FontDlg/Font/Name"
        std::function<QVariant()> get;
        std::function<bool(const QVariant &)> set; // false: wrong type or out of range
    };
    void add(const QString &path, std::function<QVariant()> get, std::function<bool(const QVariant &)> set);
    void restorePlacement(QSettings &s);
    void storePlacement(QSettings &s) const;
    void enableRestartAtLogon();

    QPointer<QWidget> m_window;
    QString m_formName;
    QString m_company;
    QString m_application;
    Options m_options;
    std::vector<Entry> m_entries;
    std::unique_ptr<RecentFiles> m_recent;
    bool m_armed = true;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(FormSettings::Options)

// Whether the desktop's session manager (XSMP) should start this program again at
// the next logon when the session ends while it runs. Qt's own default is yes, so a
// program that must not come back says false once at start.
void setRestartAtLogon(bool on);

// Strict readers of stored values: false when the value is missing or of the wrong type.
bool settingToBool(const QVariant &v, bool *out);
bool settingToInt(const QVariant &v, int *out);
bool settingToDouble(const QVariant &v, double *out);
bool settingToString(const QVariant &v, QString *out);

} // namespace pelvane
