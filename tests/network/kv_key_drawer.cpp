// Draws keys from a SysPara counter as a counter's sale does, for the test of
// two processes drawing at once:
//   kv_key_drawer <kind> <connect string> <column> <count>
// Writes one key a line to stdout; exits 1 on the first failure.
// A draw told of the other drawer's lock is drawn again, as the cashier told
// of it does: on a loaded machine one commit may hold the file longer than a
// statement waits for it. Only a failure of another kind ends the drawer, so
// that the test fails on a key drawn twice, never on a slow lock.
#include "CAdoConnection.h"
#include "CDbEngine.h"
#include "CKvException.h"
#include "CSysPara.h"
#include "KvMessage.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace {
// No operator here: a message box's text goes to stderr.
class StderrSink : public IKvMessageSink
{
public:
    int Show(QObject*, const QString&, const QString& text, int) override
    {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return 1;
    }
};
// A failed draw changed nothing (the counter goes up in the statement that
// waited), so drawing again cannot skip or repeat a key. The waits are bounded
// by the test's own limit on the drawer.
int drawWaitingForLocks(CAdoConnection& db, CSysPara& para, const QString& column)
{
    for (;;) {
        try {
            return para.GetIntPara(column, 1);
        } catch (const CKvException& failure) {
            if (!db.GetEngine() || !db.GetEngine()->lockWaitIn(failure.text()))
                throw;
            std::fprintf(stderr, "waited for the lock in vain; drawing again\n");
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: kv_key_drawer kind connect-string column count\n");
        return 2;
    }
    StderrSink sink;
    IKvMessageSink* previous = SetMessageSink(&sink);
    int status = 0;
    try {
        CAdoConnection db;
        db.Open(args[1].toInt(), args[2]);
        CSysPara para;
        para.SetDatabase(&db);
        QTextStream out(stdout);
        const int count = args[4].toInt();
        for (int i = 0; i < count; ++i)
            out << drawWaitingForLocks(db, para, args[3]) << '\n';
    } catch (const CKvException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    SetMessageSink(previous);
    return status;
}
