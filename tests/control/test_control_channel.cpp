// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "app/control/AnswerReader.h"
#include "app/control/ControlClient.h"
#include "app/control/ControlServer.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString SocketName = QStringLiteral(".Tallywick.socket");

ControlRequest startOf(const QString& title)
{
    ControlRequest request;
    request.command = ControlRequest::Command::Start;
    request.title = title;
    return request;
}

// A raw connection to the socket, as another process of the user could hold one.
int connectRaw(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Clients, each on a thread of its own, sending at once while the test's event loop serves.
class ClientCrowd
{
public:
    ClientCrowd(const QString& dataDir, int count, int answerTimeoutMs)
    {
        m_outcomes.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back([this, dataDir, i, answerTimeoutMs] {
                m_outcomes[size_t(i)] = ControlClient(dataDir).send(
                    startOf(QStringLiteral("client %1").arg(i)), answerTimeoutMs);
                ++m_finished;
            });
        }
    }
    ~ClientCrowd()
    {
        for (std::thread& thread : m_threads)
            thread.join();
    }

    bool finished() const { return m_finished == int(m_threads.size()); }
    const std::vector<ControlClient::Outcome>& outcomes() const { return m_outcomes; }

private:
    std::vector<std::thread> m_threads;
    std::vector<ControlClient::Outcome> m_outcomes;
    std::atomic<int> m_finished{0};
};

} // namespace

// The control socket's two ends, in one process: the board's server on the test's event
// loop, clients on threads. Load, connections held open, clients that give up, long answers.
class TestControlChannel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void twoHundredCommandsAtOnceAreAllAnswered();
    void connectionsHeldOpenGiveWay_data();
    void connectionsHeldOpenGiveWay();
    void requestOfAClientThatGaveUpIsNotDone_data();
    void requestOfAClientThatGaveUpIsNotDone();
    void stalledBoardIsReportedAndNeverActsLater();
    void answerOfAnySizeStreams();
    void longWorkLeavesTheBoardServing();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ControlServer> m_server;
    QStringList m_handled;
    QString m_output;
    std::atomic<bool> m_released{false};
};

void TestControlChannel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server = std::make_unique<ControlServer>(m_dir->path());
    QCOMPARE(m_server->listen(), QString());
    m_handled.clear();
    m_output.clear();
    m_released = false;
    m_server->serve([this](const ControlRequest& request) {
        m_handled << request.title;
        if (request.title == QLatin1String("slow")) {
            // A report of years: work that ends when the test lets it.
            ControlReply later;
            later.later = [this] {
                for (int i = 0; i < 3000 && !m_released; ++i)
                    ::usleep(10 * 1000);
                return ControlReply{true, QStringLiteral("slow done\n"), {}};
            };
            return later;
        }
        return ControlReply{true, m_output.isEmpty() ? request.title + u'\n' : m_output, {}};
    });
}

void TestControlChannel::cleanup()
{
    m_server.reset();
    m_dir.reset();
}

void TestControlChannel::twoHundredCommandsAtOnceAreAllAnswered()
{
    constexpr int Clients = 200;
    const ClientCrowd crowd(m_dir->path(), Clients, ControlClient::AnswerTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(crowd.finished(), 20000);
    for (int i = 0; i < Clients; ++i) {
        const ControlClient::Outcome& outcome = crowd.outcomes()[size_t(i)];
        QVERIFY2(outcome.status == ControlClient::Status::Answered, qPrintable(outcome.error));
        QVERIFY(outcome.reply.done);
        QCOMPARE(outcome.reply.output, QStringLiteral("client %1\n").arg(i));
    }
    QCOMPARE(m_handled.size(), Clients);
}

void TestControlChannel::connectionsHeldOpenGiveWay_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("a few, sending nothing") << 20 << QByteArray();
    QTest::newRow("more than the board serves, sending nothing")
        << int(ControlServer::MaxConnections) + 100 << QByteArray();
    QTest::newRow("more than the board serves, each half a request")
        << int(ControlServer::MaxConnections) + 100 << QByteArray(R"({"command":"sa)");
}

// Connections that never finish a request do not keep anyone else waiting: the commands
// are answered well before the held ones time out.
void TestControlChannel::connectionsHeldOpenGiveWay()
{
    QFETCH(int, held);
    QFETCH(QByteArray, sent);
    std::vector<int> holders;
    for (int i = 0; i < held; ++i) {
        const int fd = connectRaw(m_dir->filePath(SocketName));
        QVERIFY(fd >= 0);
        holders.push_back(fd);
        if (!sent.isEmpty())
            QCOMPARE(::send(fd, sent.constData(), size_t(sent.size()), MSG_NOSIGNAL),
                     ssize_t(sent.size()));
        if (i % 50 == 0)
            QTest::qWait(1); // the board accepts them as they come
    }
    QTest::qWait(50);

    constexpr int Clients = 20;
    const int answerTimeoutMs = ControlServer::RequestTimeoutMs / 2;
    const ClientCrowd crowd(m_dir->path(), Clients, answerTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(crowd.finished(), 10000);
    for (const ControlClient::Outcome& outcome : crowd.outcomes())
        QVERIFY2(outcome.status == ControlClient::Status::Answered, qPrintable(outcome.error));
    QCOMPARE(m_handled.size(), Clients);
    for (int fd : holders)
        ::close(fd);
}

void TestControlChannel::requestOfAClientThatGaveUpIsNotDone_data()
{
    QTest::addColumn<qint64>("deadlineFromNow"); // 0 for none
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<bool>("acted");

    QTest::newRow("deadline passed, still connected") << qint64(-1) << false << false;
    QTest::newRow("hung up before its deadline") << qint64(60000) << true << false;
    QTest::newRow("hung up, no deadline given") << qint64(0) << true << false;
    QTest::newRow("waiting, deadline ahead") << qint64(60000) << false << true;
    QTest::newRow("waiting, no deadline given") << qint64(0) << false << true;
    QTest::newRow("sent all and shut its sending side, still waiting")
        << qint64(60000) << false << true;
}

// The request sits in the socket while the board is busy; when the board comes to it, it
// acts only if the client still waits.
void TestControlChannel::requestOfAClientThatGaveUpIsNotDone()
{
    QFETCH(qint64, deadlineFromNow);
    QFETCH(bool, hangUp);
    QFETCH(bool, acted);
    ControlRequest request = startOf(QStringLiteral("LATE"));
    if (deadlineFromNow != 0)
        request.deadline = ControlRequest::monotonicNowMs() + deadlineFromNow;
    const QByteArray line = request.toLine();
    const int fd = connectRaw(m_dir->filePath(SocketName));
    QVERIFY(fd >= 0);
    QCOMPARE(::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL), ssize_t(line.size()));
    if (QByteArray(QTest::currentDataTag()).contains("shut"))
        ::shutdown(fd, SHUT_WR);
    if (hangUp)
        ::close(fd);
    QTest::qWait(300);
    QCOMPARE(m_handled, acted ? QStringList{QStringLiteral("LATE")} : QStringList());
    if (!hangUp) {
        char answer[256] = {};
        timeval timeout{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        const ssize_t n = ::read(fd, answer, sizeof answer - 1);
        const QByteArray first = QByteArray(answer).split('\n').constFirst();
        const std::optional<AnswerReader::Head> head =
            AnswerReader::headFromLine(first.toStdString());
        QCOMPARE(head.has_value() && head->exitCode == 0, acted);
        QVERIFY(acted || n <= 0);
        ::close(fd);
    }
}

// The board makes no progress (stopped, or busy) past the client's wait: the client says
// so, and when the board goes on, the request is not done after all.
void TestControlChannel::stalledBoardIsReportedAndNeverActsLater()
{
    ControlClient::Outcome outcome;
    std::atomic<bool> finished{false};
    std::thread client([&] {
        outcome = ControlClient(m_dir->path()).send(startOf(QStringLiteral("LATE")), 300);
        finished = true;
    });
    ::usleep(800 * 1000); // no event loop here: the board is stalled
    QVERIFY(finished);
    client.join();
    QCOMPARE(int(outcome.status), int(ControlClient::Status::Failed));
    QVERIFY2(outcome.error.contains(QLatin1String("no answer")), qPrintable(outcome.error));
    QTest::qWait(300);
    QCOMPARE(m_handled, QStringList());
}

// Far more than any first line may hold: it arrives whole.
void TestControlChannel::answerOfAnySizeStreams()
{
    QString big;
    big.reserve(40 * 1024 * 1024);
    for (int i = 0; big.size() < 40 * 1024 * 1024; ++i)
        big += QStringLiteral("line %1 ü\n").arg(i);
    m_output = big;

    ControlClient::Outcome outcome;
    std::atomic<bool> finished{false};
    std::thread client([&] {
        outcome = ControlClient(m_dir->path()).send(startOf(QStringLiteral("big")));
        finished = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(finished, 60000);
    client.join();
    QVERIFY2(outcome.status == ControlClient::Status::Answered, qPrintable(outcome.error));
    QCOMPARE(outcome.reply.output.size(), big.size());
    QVERIFY(outcome.reply.output == big);
}

// While one answer is being made off the event loop, the loop goes on: its timers fire and
// other clients are answered; the slow one gets its answer when the work ends.
void TestControlChannel::longWorkLeavesTheBoardServing()
{
    ControlClient::Outcome slow;
    std::atomic<bool> slowFinished{false};
    std::thread client([&] {
        slow = ControlClient(m_dir->path()).send(startOf(QStringLiteral("slow")));
        slowFinished = true;
    });
    const auto joinClient = qScopeGuard([&] {
        m_released = true;
        client.join();
    });
    QTRY_VERIFY_WITH_TIMEOUT(m_handled.contains(QStringLiteral("slow")), 10000);

    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(10);
    const ClientCrowd crowd(m_dir->path(), 5, ControlClient::AnswerTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(crowd.finished(), 10000);
    for (const ControlClient::Outcome& outcome : crowd.outcomes())
        QVERIFY2(outcome.status == ControlClient::Status::Answered, qPrintable(outcome.error));
    QTRY_VERIFY(ticks >= 5);
    QVERIFY(!slowFinished);

    m_released = true;
    QTRY_VERIFY_WITH_TIMEOUT(slowFinished, 10000);
    QVERIFY2(slow.status == ControlClient::Status::Answered, qPrintable(slow.error));
    QCOMPARE(slow.reply.output, QStringLiteral("slow done\n"));
}

QTEST_GUILESS_MAIN(TestControlChannel)
#include "test_control_channel.moc"
