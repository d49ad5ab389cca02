/*
 * Keeps a window's placement, state, registered values and recent files in the user's settings, in
 * a group named after the form. The add functions turn each value into a getter and a setter that
 * refuses unsuitable data, so they must be called before restore() for their values to be read
 * back. Showing the window or restoring arms the object; a hide by the program, or destruction
 * while armed, stores everything and disarms it, so closing and then deleting writes once. A
 * separate function sets whether the session manager restarts the program.
 */
#include "platform/settings/formsettings.h"

#include "platform/settings/recentfiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMetaProperty>
#include <QScreen>
#include <QSessionManager>
#include <QSettings>
#include <QSplitter>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace pelvane {

namespace {
// Placement values beyond these are damage, not a window.
constexpr int kMaxCoordinate = 100000;
// Upper limit for a window's width and height, and for a splitter position.
constexpr int kMaxExtent = 100000;

// A missing key gives an invalid value and is refused here, which is how defaults survive a first
// start. Lists are refused too: QSettings reads an unquoted 10,20 in an INI file as a string list.
bool isScalar(const QVariant &v)
{
    return v.isValid() && v.typeId() != QMetaType::QStringList && v.typeId() != QMetaType::QVariantList
           && v.typeId() != QMetaType::QVariantMap;
}

template <typename T>
std::function<QVariant()> asVariant(std::function<T()> get)
{
    // The getter is moved into the returned function, so it lives as long as the entry that holds
    // it.
    return [get = std::move(get)] { return QVariant(get()); };
}

// A stored value reaches the setter only when the strict reader takes it and it is
// acceptable (no check: any value read).
template <typename T>
std::function<bool(const QVariant &)> strictSetter(bool (*read)(const QVariant &, T *), std::function<void(T)> set,
                                                   std::function<bool(T)> acceptable = {})
{
    return [read, set = std::move(set), acceptable = std::move(acceptable)](const QVariant &v) {
        T value;
        // value is uninitialised until the reader succeeds, so the check and the setter must come
        // after it.
        if (!read(v, &value) || (acceptable && !acceptable(value)))
            return false;
        set(value);
        return true;
    };
}

template <typename Checkable>
void addCheckedOf(FormSettings &settings, const QString &path, Checkable *item)
{
    // The functions may outlive the item. Once it is deleted it reads as unchecked, and setting it
    // does nothing.
    QPointer<Checkable> p(item);
    settings.addBool(path, [p] { return p && p->isChecked(); }, [p](bool b) { if (p) p->setChecked(b); });
}
} // namespace

// Takes a real bool, or true, false, 1 and 0 in any letter case with blanks around them. Words
// such as "yes" and numbers such as 2 are refused, and *out is then left alone.
bool settingToBool(const QVariant &v, bool *out)
{
    if (!isScalar(v))
        return false;
    if (v.typeId() == QMetaType::Bool) {
        *out = v.toBool();
        return true;
    }
    const QString t = v.toString().trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1")) {
        *out = true;
        return true;
    }
    if (t == QLatin1String("false") || t == QLatin1String("0")) {
        *out = false;
        return true;
    }
    return false;
}

bool settingToInt(const QVariant &v, int *out)
{
    if (!isScalar(v) || v.typeId() == QMetaType::Bool)
        return false;
    bool ok = false;
    // The whole text must be a decimal number that fits an int: " 12 " gives 12, while "12.5",
    // "12px", an empty text and 99999999999 are refused.
    const int i = v.toString().trimmed().toInt(&ok);
    if (ok)
        *out = i;
    return ok;
}

bool settingToDouble(const QVariant &v, double *out)
{
    if (!isScalar(v) || v.typeId() == QMetaType::Bool)
        return false;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok); // QString::toDouble is C-locale
    // The texts "inf" and "nan" parse without an error, so they have to be refused separately.
    if (!ok || !std::isfinite(d))
        return false;
    *out = d;
    return true;
}

bool settingToString(const QVariant &v, QString *out)
{
    if (!isScalar(v) || !v.canConvert<QString>())
        return false;
    *out = v.toString();
    return true;
}

FormSettings::FormSettings(QWidget *window, const QString &formName, const QString &company,
                           const QString &software, Options options)
    : m_window(window), m_formName(formName), m_company(company),
      m_application(software.isEmpty() ? QCoreApplication::applicationName() : software),
      m_options(options)
{
    if (m_window)
        m_window->installEventFilter(this);
    if (m_options & RestartAtLogon)
        enableRestartAtLogon();
}

FormSettings::~FormSettings()
{
    // Nothing is written if the closing hide has already stored. Otherwise the getters run once
    // more here, so whatever they capture must still be valid.
    if (m_armed && m_window)
        store();
}

std::unique_ptr<QSettings> FormSettings::openSettings() const
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, m_company, m_application);
}

void FormSettings::add(const QString &path, std::function<QVariant()> get,
                       std::function<bool(const QVariant &)> set)
{
    QString key = path;
    // A slash makes a subgroup in QSettings, so "Edit1.Text" becomes the key Edit1/Text inside the
    // form's group.
    key.replace(QLatin1Char('.'), QLatin1Char('/'));
    m_entries.push_back({key, std::move(get), std::move(set)});
}

void FormSettings::addBool(const QString &path, std::function<bool()> get, std::function<void(bool)> set)
{
    add(path, asVariant(std::move(get)), strictSetter(settingToBool, std::move(set)));
}

void FormSettings::addInt(const QString &path, std::function<int()> get, std::function<void(int)> set,
                          int min, int max)
{
    // Both limits are allowed values. A number outside them is refused, not clamped: with limits 0
    // and 10, a stored 11 leaves the present value.
    add(path, asVariant(std::move(get)),
        strictSetter<int>(settingToInt, std::move(set), [min, max](int i) { return i >= min && i <= max; }));
}

void FormSettings::addDouble(const QString &path, std::function<double()> get, std::function<void(double)> set)
{
    add(path, asVariant(std::move(get)), strictSetter(settingToDouble, std::move(set)));
}

void FormSettings::addString(const QString &path, std::function<QString()> get, std::function<void(QString)> set)
{
    add(path, asVariant(std::move(get)), strictSetter(settingToString, std::move(set)));
}

void FormSettings::addChecked(const QString &path, QAction *item) { addCheckedOf(*this, path, item); }

void FormSettings::addChecked(const QString &path, QAbstractButton *box) { addCheckedOf(*this, path, box); }

void FormSettings::addText(const QString &path, QLineEdit *edit)
{
    QPointer<QLineEdit> p(edit);
    addString(path, [p] { return p ? p->text() : QString(); }, [p](const QString &s) { if (p) p->setText(s); });
}

namespace {
// A splitter that is not laid out yet cannot take a pixel position (setSizes
// would scale it); the position is given once its first real size is known.
class SplitterPosition : public QObject
{
public:
    // The splitter is the parent, so this object goes with it if the splitter is deleted before
    // its first layout.
    SplitterPosition(QSplitter *splitter, int pos) : QObject(splitter), m_pos(pos)
    {
        splitter->installEventFilter(this);
    }
    static void apply(QSplitter *splitter, int pos)
    {
        QList<int> sizes = splitter->sizes();
        // Only the first two panes share the change. Sizes 100, 300, 200 with pos 150 become 150,
        // 250, 200; pos 500 is cut to 400 and leaves the second pane 0. There must be at least two
        // panes.
        int firstTwo = sizes[0] + sizes[1];
        sizes[0] = std::min(pos, firstTwo);
        sizes[1] = firstTwo - sizes[0];
        splitter->setSizes(sizes);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            auto *splitter = static_cast<QSplitter *>(watched);
            // An event without a real size is passed over and the filter stays for the next one.
            // After the first usable size it is removed, so the position is applied once and later
            // resizes are left to the user.
            if (splitter->width() > 0 && splitter->height() > 0) {
                // After the splitter's own handling of this event has laid out its panes.
                splitter->removeEventFilter(this);
                QMetaObject::invokeMethod(
                    this, [this, splitter] { apply(splitter, m_pos); deleteLater(); }, Qt::QueuedConnection);
            }
        }
        // The event is only watched; returning true would keep it from the splitter.
        return false;
    }

private:
    int m_pos;
};
} // namespace

void FormSettings::addSplitter(const QString &path, QSplitter *splitter)
{
    QPointer<QSplitter> p(splitter);
    addInt(
        path, [p] { return p && !p->sizes().isEmpty() ? p->sizes().first() : 0; },
        [p](int pos) {
            // With fewer than two panes there is nothing to divide, and apply() would index past
            // the end of the list.
            if (!p || p->count() < 2)
                return;
            if (p->isVisible())
                SplitterPosition::apply(p, pos);
            else
                new SplitterPosition(p, pos);
        },
        0, kMaxExtent);
}

void FormSettings::addProperty(const QString &path, QObject *object, const char *property)
{
    QPointer<QObject> p(object);
    const QByteArray name(property);
    add(path, [p, name] { return p ? p->property(name.constData()) : QVariant(); },
        [p, name](const QVariant &v) {
            if (!p || !isScalar(v))
                return false;
            // Finds only properties declared in the class. Dynamic ones have no index and are
            // refused.
            const int index = p->metaObject()->indexOfProperty(name.constData());
            if (index < 0)
                return false;
            const QMetaType type = p->metaObject()->property(index).metaType();
            QVariant converted = v;
            // Bool, int and double go through the strict readers, because QVariant's own
            // conversion is too lenient: it would turn the text "yes" into true.
            if (type.id() == QMetaType::Bool) {
                bool b;
                if (!settingToBool(v, &b))
                    return false;
                converted = b;
            } else if (type.id() == QMetaType::Int) {
                int i;
                if (!settingToInt(v, &i))
                    return false;
                converted = i;
            } else if (type.id() == QMetaType::Double) {
                double d;
                if (!settingToDouble(v, &d))
                    return false;
                converted = d;
            } else if (!converted.convert(type)) {
                return false;
            }
            // Also false when the property cannot be written.
            return p->setProperty(name.constData(), converted);
        });
}

RecentFiles *FormSettings::enableRecentFiles(QMenu *menu, QAction *anchor, int length)
{
    // The list belongs to this object. A second call replaces it, and the pointer returned earlier
    // is then invalid.
    m_recent = std::make_unique<RecentFiles>(menu, anchor, length);
    return m_recent.get();
}

void FormSettings::restore()
{
    auto s = openSettings();
    // Keys below are relative to this group; store() must open the same one or the values would
    // not be found again.
    s->beginGroup(m_formName);
    if (m_options & (Placement | State))
        restorePlacement(*s);
    for (const Entry &e : m_entries)
        e.set(s->value(e.key)); // a refused value leaves the design value in place
    if (m_recent) {
        const QVariant v = s->value(QStringLiteral("MRUList"));
        // A list with one file comes back from an INI file as a plain string, which toStringList()
        // turns into a list of one. If the key is missing, the list stays as it is.
        if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QString)
            m_recent->setFiles(v.toStringList());
    }
    s->endGroup();
    // From here on destruction stores the values, even if the window was never shown.
    m_armed = true;
}

void FormSettings::store()
{
    // Disarmed before writing, so the hide and the destructor that follows do not both store.
    m_armed = false;
    auto s = openSettings();
    s->beginGroup(m_formName);
    if (m_options & (Placement | State))
        storePlacement(*s);
    for (const Entry &e : m_entries)
        s->setValue(e.key, e.get());
    if (m_recent)
        s->setValue(QStringLiteral("MRUList"), m_recent->files());
    s->endGroup();
    s->sync(); // a failed write is reported by status() only; the program goes on
}

void FormSettings::restorePlacement(QSettings &s)
{
    if (!m_window)
        return;
    if (m_options & Placement) {
        // Starts from the present geometry, so each missing or refused value keeps its own
        // default. If only Width is stored, the window keeps its position and height.
        QRect r = m_window->geometry();
        int v;
        if (settingToInt(s.value(QStringLiteral("Left")), &v) && std::abs(v) <= kMaxCoordinate)
            r.moveLeft(v);
        if (settingToInt(s.value(QStringLiteral("Top")), &v) && std::abs(v) <= kMaxCoordinate)
            r.moveTop(v);
        if (settingToInt(s.value(QStringLiteral("Width")), &v) && v > 0 && v <= kMaxExtent)
            r.setWidth(v);
        if (settingToInt(s.value(QStringLiteral("Height")), &v) && v > 0 && v <= kMaxExtent)
            r.setHeight(v);
        m_window->setGeometry(r);
    }
    if (m_options & State) {
        int state;
        // 1 is minimised and 2 maximised; other numbers change nothing. The flag is added to those
        // already set.
        if (settingToInt(s.value(QStringLiteral("State")), &state)) {
            if (state == 1)
                m_window->setWindowState(m_window->windowState() | Qt::WindowMinimized);
            else if (state == 2)
                m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
        }
    }
}

void FormSettings::storePlacement(QSettings &s) const
{
    if (!m_window)
        return;
    if (m_options & Placement) {
        // While the window is maximised its geometry is that of the whole screen. The normal
        // geometry is stored instead, so it has a sensible size to return to.
        const QRect r = m_window->normalGeometry().isValid() ? m_window->normalGeometry() : m_window->geometry();
        s.setValue(QStringLiteral("Left"), r.x());
        s.setValue(QStringLiteral("Top"), r.y());
        s.setValue(QStringLiteral("Width"), r.width());
        s.setValue(QStringLiteral("Height"), r.height());
    }
    if (m_options & State) {
        const Qt::WindowStates ws = m_window->windowState();
        s.setValue(QStringLiteral("MainForm"), bool(m_options & MainForm));
        // A window can carry both flags, when minimised from the maximised state; minimised then
        // wins and 1 is stored.
        s.setValue(QStringLiteral("State"), ws & Qt::WindowMinimized ? 1 : ws & Qt::WindowMaximized ? 2 : 0);
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        s.setValue(QStringLiteral("ScreenRes"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    }
}

bool FormSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Show) {
            // Showing the window again re-arms it, so each later hide stores once more.
            m_armed = true;
        } else if (event->type() == QEvent::Hide && !event->spontaneous() && m_armed) {
            // Spontaneous hides come from the window system (minimising), not a close.
            store();
        }
    }
    return false;
}

void FormSettings::enableRestartAtLogon() { setRestartAtLogon(true); }

void setRestartAtLogon(bool on)
{
#ifndef QT_NO_SESSIONMANAGER
    // Only a running XSMP session manager asks; elsewhere this never fires.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    static QMetaObject::Connection connection;
    // The last call decides: the earlier handler is removed, so the requests do not pile up with
    // conflicting hints. On the first call the connection is empty and this has no effect.
    QObject::disconnect(connection);
    connection = QObject::connect(app, &QGuiApplication::saveStateRequest, app, [on](QSessionManager &manager) {
        manager.setRestartHint(on ? QSessionManager::RestartIfRunning : QSessionManager::RestartNever);
        if (on) // started again as the user starts it: no session arguments for the command line to trip on
            manager.setRestartCommand({QCoreApplication::applicationFilePath()});
    });
#else
    Q_UNUSED(on);
#endif
}

} // namespace pelvane
