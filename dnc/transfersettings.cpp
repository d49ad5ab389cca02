/*
 * Registers the values of the serial port, the ASCII protocol and the receive folder with a
 * settings list, each as a name with a getter and a setter, and a range for numbers. Port entries
 * replace the link's settings as a whole, while protocol entries work on the options object in
 * place. The lambdas hold pointers and a reference into the commands object, so it must outlive
 * every call to them.
 */
#include "dnc/transfersettings.h"

#include "dnc/transfercommands.h"
#include "platform/serial/seriallink.h"
#include "platform/settings/formsettings.h"

namespace pelvane::dnc {

namespace {
// The flow-option bits as the port kept them: DTR/DSR 1, RTS/CTS 2.
constexpr int kHwDtrDsr = 1;
constexpr int kHwRtsCts = 2;
} // namespace

void addTransferSettings(FormSettings &s, TransferCommands &c)
{
    serial::SerialLink *link = &c.comPort();
    // Each entry changes one field of the port's settings.
    auto port = [&s, link](const char *name, auto get, auto put, int min, int max) {
        s.addInt(QString("ApdComPort1.") + name, [link, get] { return get(link->settings()); },
                 [link, put](int v) {
                     // Starting from the settings at call time keeps what other entries have
                     // already put there.
                     serial::PortSettings p = link->settings();
                     put(p, v);
                     link->setSettings(p);
                 },
                 min, max);
    };
    using P = serial::PortSettings;
    port("ComNumber", [](const P &p) { return p.comNumber; }, [](P &p, int v) { p.comNumber = v; }, 0, 50);
    port("Baud", [](const P &p) { return p.baud; }, [](P &p, int v) { p.baud = v; }, 50, 4000000);
    port("DataBits", [](const P &p) { return p.dataBits; }, [](P &p, int v) { p.dataBits = v; }, 5, 8);
    port("StopBits", [](const P &p) { return p.stopBits; }, [](P &p, int v) { p.stopBits = v; }, 1, 2);
    // The number is cast straight to the enum, so renumbering its values would change the meaning
    // of saved settings.
    port("Parity", [](const P &p) { return int(p.parity); }, [](P &p, int v) { p.parity = serial::Parity(v); }, 0, 4);
    port("XOnChar", [](const P &p) { return p.xonChar; }, [](P &p, int v) { p.xonChar = v; }, 0, 255);
    port("XOffChar", [](const P &p) { return p.xoffChar; }, [](P &p, int v) { p.xoffChar = v; }, 0, 255);
    port("DTR", [](const P &p) { return int(p.dtr); }, [](P &p, int v) { p.dtr = v != 0; }, 0, 1);
    port("RTS", [](const P &p) { return int(p.rts); }, [](P &p, int v) { p.rts = v != 0; }, 0, 1);
    port("SWFlowOptions", [](const P &p) { return int(p.softwareFlow); },
         [](P &p, int v) { p.softwareFlow = serial::SoftwareFlow(v); }, 0, 3);
    // Both flags share one number: RTS/CTS alone gives 0 | 2 = 2, and putting 2 back clears
    // DTR/DSR because 2 & 1 is 0.
    port("HWFlowOptions", [](const P &p) { return (p.hwUseDtrDsr ? kHwDtrDsr : 0) | (p.hwUseRtsCts ? kHwRtsCts : 0); },
         [](P &p, int v) {
             p.hwUseDtrDsr = v & kHwDtrDsr;
             p.hwUseRtsCts = v & kHwRtsCts;
         },
         0, 3);

    AsciiOptions *o = &c.protocolSettings().options;
    const QString protocol = "ApdProtocol1.";
    // setDelays takes both delays, so this entry and the next each pass the other's current value
    // along with their own.
    s.addInt(protocol + "AsciiCharDelay", [o] { return o->charDelayMs; },
             [o](int v) { o->setDelays(v, o->lineDelayMs); }, 0, 1000);
    s.addInt(protocol + "AsciiLineDelay", [o] { return o->lineDelayMs; },
             [o](int v) { o->setDelays(o->charDelayMs, v); }, 0, 10000);
    s.addInt(protocol + "AsciiCRTranslation", [o] { return int(o->crTranslation); },
             [o](int v) { o->crTranslation = AsciiEOLTranslation(v); }, 0, 3);
    s.addInt(protocol + "AsciiLFTranslation", [o] { return int(o->lfTranslation); },
             [o](int v) { o->lfTranslation = AsciiEOLTranslation(v); }, 0, 3);
    // The cast keeps only the low eight bits (256 would become 0), hence the upper limit of 255.
    s.addInt(protocol + "AsciiEOLChar", [o] { return int(o->eolChar); },
             [o](int v) { o->eolChar = std::uint8_t(v); }, 0, 255);
    s.addInt(protocol + "AsciiEOFTimeout", [o] { return o->eofTimeoutTicks; },
             [o](int v) { o->eofTimeoutTicks = v; }, 1, 100000);
    s.addString("RDlg.InitialDir", [&c] { return c.receiveFolder(); },
                [&c](const QString &f) { c.setReceiveFolder(f); });
}

} // namespace pelvane::dnc
