// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "CommandRun.h"
#include "ProgramProcess.h"
#include "Waits.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>

using namespace ProgramProcess;

namespace {

// The smallest X session manager that can end a session: it listens for clients over ICE,
// registers the one that connects, and on request asks it to save itself for a shutdown
// and then to die, as a desktop does at logout.
class SessionManager
{
public:
    // Sets up the listening side in order: the ICE error handler, libSM, the listeners, then their
    // host check. Each step that fails returns early and leaves m_networkIds empty, so
    // networkIds() is how a caller learns that the manager cannot be used. The pointer to this
    // object comes back to newClient as its data argument.
    SessionManager()
    {
        char error[256] = {};
        // A client that ends closes its connection: that is no reason to end the test.
        IceSetIOErrorHandler([](IceConn) {});
        if (!SmsInitialize("tallywick-test", "1.0", &SessionManager::newClient, this,
                           &SessionManager::anyHost, sizeof error, error))
            return;
        if (!IceListenForConnections(&m_listenCount, &m_listeners, sizeof error, error))
            return;
        // A client without a matching authentication cookie is let in by this host check; a
        // listener without one would refuse it.
        for (int i = 0; i < m_listenCount; ++i)
            IceSetHostBasedAuthProc(m_listeners[i], &SessionManager::anyHost);
        // The list is allocated by libICE and belongs to the caller, so it is copied into a
        // QString before it is freed.
        char* ids = IceComposeNetworkIdList(m_listenCount, m_listeners);
        m_networkIds = QString::fromLatin1(ids);
        free(ids);
    }
    // The client's connection goes before the listeners. m_listeners is still null when the
    // constructor gave up early.
    ~SessionManager()
    {
        drop();
        if (m_listeners)
            IceFreeListenObjs(m_listenCount, m_listeners);
    }

    // For the client's SESSION_MANAGER; empty when the manager could not start.
    QString networkIds() const { return m_networkIds; }
    // Stays true after the client has gone: it tells that a client has registered, not that one is
    // connected now.
    bool hasClient() const { return m_registered; }
    bool saveDone() const { return m_saveDone; }
    bool saveSucceeded() const { return m_saveSucceeded; }

    // Serves the connections for a while.
    void serve(int ms)
    {
        // The listeners take the first m_listenCount entries and the client's connection, if there
        // is one, comes last. The code after poll relies on this order: with two listeners and a
        // client, the client is entry 2.
        QList<pollfd> fds;
        for (int i = 0; i < m_listenCount; ++i)
            fds.append({IceGetListenConnectionNumber(m_listeners[i]), POLLIN, 0});
        if (m_ice)
            fds.append({IceConnectionNumber(m_ice), POLLIN, 0});
        // A timeout and an interrupted or failed poll end the same way, and the caller's loop
        // tries again.
        if (::poll(fds.data(), nfds_t(fds.size()), ms) <= 0)
            return;
        for (int i = 0; i < m_listenCount; ++i) {
            if (!(fds.at(i).revents & POLLIN))
                continue;
            IceAcceptStatus status;
            IceConn connection = IceAcceptConnection(m_listeners[i], &status);
            if (connection) {
                m_ice = connection;
                // Finish the ICE handshake.
                while (IceConnectionStatus(m_ice) == IceConnectPending &&
                       IceProcessMessages(m_ice, nullptr, nullptr) == IceProcessMessagesSuccess) {
                }
            }
        }
        // The list was built before the accept loop. When the first client has just connected it
        // holds listeners alone, so the size check keeps a listener's entry from being taken for
        // the client's; the new connection is read from the next call on.
        if (m_ice && fds.size() > m_listenCount && (fds.last().revents & (POLLIN | POLLHUP))) {
            // The callbacks set in newClient run inside this call. close_connection may already
            // have called drop() by the time it returns, and a second drop() then finds null
            // pointers and does nothing.
            if (IceProcessMessages(m_ice, nullptr, nullptr) != IceProcessMessagesSuccess)
                drop();
        }
    }

    // Needs a client that has registered. With no interaction allowed, the client has to save
    // without asking the user. This sends the request and returns; the answer arrives later
    // through serve() and sets m_saveDone.
    void askToSaveForShutdown()
    {
        SmsSaveYourself(m_client, SmSaveBoth, True, SmInteractStyleNone, False);
    }
    // Sends the request and does not wait; whether the client really ends has to be watched from
    // outside.
    void askToDie() { SmsDie(m_client); }

private:
    static Bool anyHost(char*) { return True; }

    // The client has gone: free its session and its connection.
    void drop()
    {
        // The session object sits on top of the ICE connection, so it is freed first.
        if (m_client)
            SmsCleanUp(m_client);
        m_client = nullptr;
        if (m_ice) {
            // Without this, closing would first negotiate with the other side, which may no longer
            // be there to answer.
            IceSetShutdownNegotiation(m_ice, False);
            IceCloseConnection(m_ice);
        }
        m_ice = nullptr;
    }

    // Called by libSM from within IceProcessMessages when a client opens the session protocol. It
    // keeps the connection and fills in the callbacks that the mask names. They are C function
    // pointers, so the lambdas capture nothing, and those that change the manager get it through
    // manager_data.
    static Status newClient(SmsConn connection, SmPointer data, unsigned long* mask,
                            SmsCallbacks* callbacks, char**)
    {
        auto* self = static_cast<SessionManager*>(data);
        self->m_client = connection;
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask |
                SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
                SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask |
                SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
        // The client gets a fresh id, whatever earlier one it names. Both strings are owned by
        // this side and freed here. Only now does hasClient() become true, not when the connection
        // opens.
        callbacks->register_client.callback = [](SmsConn c, SmPointer d, char* previous) {
            free(previous);
            char* id = SmsGenerateClientID(c);
            SmsRegisterClientReply(c, id);
            free(id);
            static_cast<SessionManager*>(d)->m_registered = true;
            return Status(1);
        };
        callbacks->register_client.manager_data = self;
        callbacks->interact_request.callback = [](SmsConn c, SmPointer, int) { SmsInteract(c); };
        callbacks->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool,
                                                       Bool) {};
        // Phase two waits for other clients to finish saving; with a single client it can start at
        // once.
        callbacks->save_yourself_phase2_request.callback = [](SmsConn c, SmPointer) {
            SmsSaveYourselfPhase2(c);
        };
        // Two flags, so that a test can tell a client that has not answered from one that answered
        // that its save failed.
        callbacks->save_yourself_done.callback = [](SmsConn, SmPointer d, Bool success) {
            auto* manager = static_cast<SessionManager*>(d);
            manager->m_saveDone = true;
            manager->m_saveSucceeded = success;
        };
        callbacks->save_yourself_done.manager_data = self;
        callbacks->close_connection.callback = [](SmsConn, SmPointer d, int count, char** reasons) {
            SmFreeReasons(count, reasons);
            static_cast<SessionManager*>(d)->drop();
        };
        callbacks->close_connection.manager_data = self;
        // The properties are not kept, but the callback owns them: first each property, then the
        // array.
        callbacks->set_properties.callback = [](SmsConn, SmPointer, int count, SmProp** props) {
            for (int i = 0; i < count; ++i)
                SmFreeProperty(props[i]);
            free(props);
        };
        callbacks->delete_properties.callback = [](SmsConn, SmPointer, int count, char** names) {
            for (int i = 0; i < count; ++i)
                free(names[i]);
            free(names);
        };
        // No properties are stored, so the reply is an empty list; the client still gets its
        // answer.
        callbacks->get_properties.callback = [](SmsConn c, SmPointer) {
            SmsReturnProperties(c, 0, nullptr);
        };
        return 1;
    }

    int m_listenCount = 0;
    IceListenObj* m_listeners = nullptr;
    IceConn m_ice = nullptr;
    SmsConn m_client = nullptr;
    QString m_networkIds;
    bool m_registered = false;
    bool m_saveDone = false;
    bool m_saveSucceeded = false;
};

} // namespace

// The end of a desktop session, from a real session manager: the board saves its timers
// as Close does, then unloads and gives up its lock and socket.
class TestSessionEnd : public QObject
{
    Q_OBJECT

private slots:
    void logoutSavesAndEnds();
};

void TestSessionEnd::logoutSavesAndEnds()
{
    QVERIFY2(XTools::onOwnDisplay(), XTools::NotOwnDisplay);
    QTemporaryDir home;
    QTemporaryDir dir;
    QVERIFY(home.isValid() && dir.isValid());
    const QString program =
        ProgramProcess::installCopy(QStringLiteral(TALLYWICK_EXECUTABLE), dir.path());
    QVERIFY(!program.isEmpty());

    // Declared before the board, so it is destroyed after it: if a check fails early, the process
    // is ended while its session manager still exists.
    SessionManager manager;
    QVERIFY2(!manager.networkIds().isEmpty(), "the session manager could not listen");
    QProcessEnvironment environment = CommandRun::environment(home.path(), true);
    environment.insert(QStringLiteral("SESSION_MANAGER"), manager.networkIds());
    // Points libICE at a file in the temporary home instead of the user's own authority file.
    environment.insert(QStringLiteral("ICEAUTHORITY"), home.filePath(QStringLiteral("ice")));

    QProcess board;
    board.setProcessEnvironment(environment);
    board.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    board.start(program, {});
    QVERIFY(board.waitForStarted(Waits::OutcomeMs));
    // The manager answers the client only inside serve(), and QProcess notices the end of the
    // board through the event loop, so both are run in turn on this thread. Each round waits at
    // most 10 ms for traffic, and done() is asked once more after the deadline.
    const auto serveUntil = [&manager](const std::function<bool()>& done, int ms) {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired()) {
            manager.serve(10);
            QCoreApplication::processEvents();
        }
        return done();
    };
    QVERIFY2(
        serveUntil([&] { return manager.hasClient() && mainWindow(board.processId()); }, 10000),
        "the board did not register with the session manager");

    // Counted, not saved: only the end of the session can save it now.
    const QProcessEnvironment plain = CommandRun::environment(home.path(), true);
    QCOMPARE(CommandRun::run(program, {"--start", "Until logout"}, plain).exitCode, 0);
    // With no timers file yet, the one read below must come from the save at logout.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Tallywick.txt"))));

    manager.askToSaveForShutdown();
    QVERIFY2(serveUntil([&] { return manager.saveDone(); }, 10000), "no answer to the save");
    QVERIFY(manager.saveSucceeded());
    QFile timers(dir.filePath(QStringLiteral("Tallywick.txt")));
    QVERIFY(timers.open(QIODevice::ReadOnly));
    // The file must begin with the timer started above, which proves that the live board was
    // written.
    QVERIFY(timers.readAll().startsWith("Until logout||"));

    // Sent after the file has been checked, so a save made while quitting cannot pass for the one
    // the manager asked for.
    manager.askToDie();
    QVERIFY2(serveUntil([&] { return board.state() == QProcess::NotRunning; }, 10000),
             "the board did not end with the session");
    // NormalExit rules out a crash or a kill by signal, which would also bring the process to
    // NotRunning.
    QCOMPARE(board.exitStatus(), QProcess::NormalExit);
    QCOMPARE(board.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral(".Tallywick.lock"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral(".Tallywick.socket"))));
}

// This process shows no windows of its own, so a core application is enough for the event loop and
// QProcess.
QTEST_GUILESS_MAIN(TestSessionEnd)
#include "test_session_end.moc"
