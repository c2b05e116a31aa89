#include "analyzer_lines.h"
#include "as_nobody.h"
#include "record_columns.h"
#include "record_schema.h"
#include "record_store.h"
#include "rejudge.h"
#include "store_name.h"

#include <QCollator>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// The header's start and class as the tool takes a record: from its result.
void taken(MeasurementRecord& m)
{
    const MeasurementRecord made = newRecord(m.result, m.port, m.device);
    m.startedAt = made.startedAt;
    m.choice = made.choice;
    m.rules = made.rules;
}

// One record per verdict, each with other data: product fields or none, a
// complete, short, empty or absent reply, NUL, 0xFF and CR bytes in the line,
// several UTC offsets, an unknown time.
QList<MeasurementRecord> sampleRecords()
{
    QList<MeasurementRecord> records(9);
    for (int n = 0; n < 9; ++n) {
        MeasurementRecord& m = records[n];
        m.result.verdict = Verdict(n);
        m.port = QStringLiteral("Com %1").arg(n % 4 + 1);
        m.device = QStringLiteral("/dev/ttyS%1").arg(n % 4);
        m.toolVersion = n == 8 ? QString() : QStringLiteral("1.0");
        const int offsetMinutes[] = {120, -330, 0, 840, -720, 60, 120, 0, 120};
        if (n != 7)
            m.result.measuredAt = QDateTime(QDate(2024, 3, 9), QTime(10 + n, 4, 5, 678),
                                            QTimeZone(offsetMinutes[n] * 60));
        ParsedReply& reply = m.result.reply;
        Judgement& j = m.result.judgement;
        if (n == 0 || n == 1 || n == 3 || n == 5) { // complete replies
            reply.line = QStringLiteral("75,230.1,0.412\r\n");
            reply.fieldsFound = kReplyFields;
            for (int f = 0; f < kReplyFields; ++f)
                reply.fields[std::size_t(f)] = QString::number(f * 0.125 + n);
            reply.watts = QStringLiteral("75");
            reply.volts = QStringLiteral("230.1");
            reply.amps = QStringLiteral("0.412");
            reply.powerFactor = QStringLiteral("0.79");
            reply.frequency = QStringLiteral("50");
            reply.fundAmp = QStringLiteral("0.33");
            for (int k = 0; k < kHarmonicCells; ++k) {
                reply.harmonics[std::size_t(k)] = QString::number(k * 3 + n);
                j.limits[std::size_t(k)] = QStringLiteral("%1mA").arg(2300 - k * 50);
                j.currents[std::size_t(k)] = reply.harmonics[std::size_t(k)];
                j.states[std::size_t(k)] = k % 5 == 0 ? CellState::NotTested : CellState::Pass;
            }
            j.evaluation.status = Evaluation::Judged;
        }
        m.result.problem =
            n > 1 ? QStringLiteral("What went wrong in cycle %1.").arg(n) : QString();
    }
    records[0].result.judgement.productClass = ProductClass::A;
    records[0].product = {
        QStringLiteral("Hand mixer HM-3"),   QStringLiteral("SN 0042"),
        QStringLiteral("Jürgen Weiß"),       QStringLiteral("first sample, 50 % fan"),
        QStringLiteral("EMC lab 2"),         QStringLiteral("Zento PA-1, SN 4711"),
        QStringLiteral("230 V 50 Hz, 23 °C")};
    records[1].result.judgement.productClass = ProductClass::D;
    records[1].result.judgement.power = QStringLiteral("75");
    records[1].result.judgement.states[1] = CellState::Fail;
    records[1].result.judgement.anyFailed = true;
    records[1].result.judgement.guardBandPct = 12.5;
    records[1].product.notes = QStringLiteral("");
    ParsedReply& shortReply = records[2].result.reply;
    shortReply.line = QStringLiteral("75,230.1,0.4");
    shortReply.fieldsFound = 3;
    shortReply.fields = {QStringLiteral("75"), QStringLiteral("230.1"), QStringLiteral("0.4")};
    shortReply.watts = QStringLiteral("75");
    records[3].result.reply.line = QString::fromLatin1("75,\0x\xff,\r3\r\n", 13);
    records[3].result.reply.fields[1] = QString::fromLatin1("\0x\xff", 3);
    records[3].product.serial = QStringLiteral("x\ty");
    records[4].result.reply.line = QStringLiteral("");
    records[4].port = QStringLiteral("");
    Judgement& classC = records[5].result.judgement;
    classC.productClass = ProductClass::C;
    classC.evaluation = {Evaluation::NotJudged,
                         QStringLiteral("The power factor is not a number.")};
    classC.states.fill(CellState::NotJudged);
    records[6].device = simulatedDevice(QStringLiteral("/dev/pts/3"));
    records[7].port = records[7].device = QStringLiteral("/dev/ttyUSB0");
    records[8].result.judgement.productClass = ProductClass::B;
    for (MeasurementRecord& m : records)
        taken(m);
    return records;
}

QString shown(const QString& text)
{
    return text.isNull() ? QStringLiteral("<null>") : QLatin1Char('"') + text + QLatin1Char('"');
}

// Every member of a record, a null text told from an empty one.
QStringList dump(const MeasurementRecord& m)
{
    const CycleResult& r = m.result;
    const Judgement& j = r.judgement;
    QStringList d{QString::number(m.id),
                  verdictText(r.verdict),
                  shown(r.problem),
                  r.measuredAt.isValid() ? QStringLiteral("%1 ms, %2 s from UTC")
                                               .arg(r.measuredAt.toMSecsSinceEpoch())
                                               .arg(r.measuredAt.offsetFromUtc())
                                         : QStringLiteral("<no time>"),
                  shown(r.reply.line),
                  QString::number(r.reply.fieldsFound),
                  shown(r.reply.watts),
                  shown(r.reply.volts),
                  shown(r.reply.amps),
                  shown(r.reply.powerFactor),
                  shown(r.reply.frequency),
                  shown(r.reply.fundAmp),
                  classLetter(j.productClass),
                  shown(j.power),
                  QString::number(j.evaluation.status),
                  shown(j.evaluation.problem),
                  QString::number(j.anyFailed),
                  QString::number(j.guardBandPct),
                  shown(m.port),
                  shown(m.device),
                  shown(m.product.product),
                  shown(m.product.serial),
                  shown(m.product.operatorName),
                  shown(m.product.notes),
                  shown(m.product.lab),
                  shown(m.product.instrument),
                  shown(m.product.conditions),
                  shown(m.toolVersion)};
    for (const QString& text : r.reply.fields)
        d << shown(text);
    for (const auto* texts : {&r.reply.harmonics, &j.limits, &j.currents})
        for (const QString& text : *texts)
            d << shown(text);
    for (CellState state : j.states)
        d << cellStateName(state);
    return d;
}

// A Class A observation of four samples: passing, failing, a reply whose
// front was dropped (not judged) and passing; its verdict is "Incomplete
// observation" (a quarter not judged).
ObservationRecord sampleObservation()
{
    ObservationRecord o = newObservationRecord(
        QStringLiteral("Com 2"), QStringLiteral("/dev/ttyS1"), {ProductClass::A, {}, 5}, 30,
        QDateTime(QDate(2024, 3, 9), QTime(10, 4, 5, 678), QTimeZone(3600)));
    o.product = {QStringLiteral("Hand mixer HM-3"),
                 QStringLiteral("SN 0042"),
                 {},
                 {},
                 QStringLiteral("EMC lab 2")};
    o.toolVersion = QStringLiteral("1.0");
    ObservationResult& r = o.result;
    const QByteArray lines[] = {kPassingReply, failingReply(), kPassingReply.mid(30),
                                kPassingReply};
    for (int n = 0; n < 4; ++n) {
        CycleResult cycle;
        cycle.reply.line = QString::fromLatin1(lines[n]);
        cycle.measuredAt = o.startedAt.addMSecs(8250 * (n + 1));
        r.samples.append(observedSample(8.25 * n, judgeAgain(cycle, ClassChoice{ProductClass::A, {}})));
    }
    r.elapsedS = 33.5;
    r.sampleIntervalS = 8.25;
    r.judgement = judgeSamples(r.samples, r.choice, ObservationEnd::Completed, r.sampleIntervalS);
    r.samplesNotJudged = r.judgement.samplesNotJudged;
    r.verdict = r.judgement.verdict;
    return o;
}

// Every member of an observation that is stored or judged from what is.
QStringList dump(const ObservationRecord& o)
{
    const ObservationResult& r = o.result;
    const auto at = [](const QDateTime& t) {
        return QStringLiteral("%1/%2").arg(t.toMSecsSinceEpoch()).arg(t.offsetFromUtc());
    };
    QStringList d{QString::number(o.id),
                  shown(o.port),
                  shown(o.device),
                  shown(o.product.product),
                  shown(o.product.serial),
                  shown(o.product.lab),
                  shown(o.toolVersion),
                  QString::number(int(o.kind)),
                  classLetter(o.choice.productClass),
                  shown(o.choice.power.text()),
                  QString::number(o.choice.guardBandPct),
                  shown(o.rules),
                  classLetter(r.choice.productClass),
                  shown(r.choice.power.text()),
                  QString::number(r.choice.guardBandPct),
                  QString::number(r.judgement.guardBandPct),
                  observationVerdictText(r.verdict),
                  shown(r.problem),
                  at(o.startedAt),
                  QString::number(r.durationS),
                  QString::number(r.elapsedS),
                  QString::number(r.sampleIntervalS),
                  QString::number(r.samplesNotJudged),
                  QString::number(r.judgement.samplesJudged)};
    for (const ObservedSample& s : r.samples) {
        d << QString::number(s.startS) << at(s.measuredAt) << verdictText(s.verdict)
          << shown(s.problem) << shown(replyLineText(s.line)) << QString::number(int(s.reply))
          << QString::number(s.values.has_value());
        if (s.values)
            d << QString::number(s.values->currentsMa[1]);
    }
    for (const OrderJudgement& order : r.judgement.orders)
        d << cellStateName(order.state) << QString::number(order.averageMa);
    return d;
}

// What a store of version 3 lacks: the full-text index of the search text,
// the guard band, the kind and the observations.
const QStringList kBackToVersion3{"DROP TRIGGER measurements_search_added",
                                  "DROP TRIGGER measurements_search_removed",
                                  "DROP TRIGGER measurements_search_changed",
                                  "DROP TABLE measurements_search",
                                  "ALTER TABLE measurements DROP COLUMN guard_band_pct",
                                  "ALTER TABLE measurements DROP COLUMN edition",
                                  "ALTER TABLE measurements DROP COLUMN professional",
                                  "ALTER TABLE measurements DROP COLUMN lab_verdict",
                                  "ALTER TABLE measurements DROP COLUMN kind",
                                  "DROP TABLE observations",
                                  "DROP TABLE observation_samples",
                                  "DROP TABLE recordings"};

// The last statement's first value, through a connection of the test's own;
// "failed: <statement>" when one failed.
QString querySqlite(const QString& path, const QStringList& statements)
{
    QString last;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "test");
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        for (const QString& sql : statements)
            if (!last.startsWith("failed"))
                last = query.exec(sql) ? (query.next() ? query.value(0).toString() : "")
                                       : QStringLiteral("failed: ") + sql;
    }
    QSqlDatabase::removeDatabase("test");
    return last;
}

// Adds every sample to the store, then checks each through a second store
// open at the same time.
void roundTripAll(const QString& storeName)
{
    RecordStore store;
    RecordStore reader;
    const Outcome opened = store.open(storeName);
    QVERIFY2(opened.succeeded(), qPrintable(opened.reason()));
    QList<MeasurementRecord> added = sampleRecords();
    for (MeasurementRecord& record : added)
        QVERIFY(store.add(record).succeeded() && record.id > 0);
    QVERIFY(reader.open(storeName, StoreAccess::Read).succeeded());
    for (const MeasurementRecord& record : added) {
        QString error;
        const std::optional<MeasurementRecord> loaded = reader.record(record.id, &error);
        QVERIFY2(loaded, qPrintable(error));
        QCOMPARE(dump(*loaded), dump(record));
        // Each names the store it came from, as reports show it.
        QCOMPARE(loaded->store, storeOrigin(parseStoreName(storeName)));
    }

    // Product fields given later replace only themselves, and the filter
    // finds them.
    MeasurementRecord& first = added.first();
    first.product = {"Kettle K2", "SN-77", "Dana", "second bench", "lab 3", "PA-1 #2", ""};
    QVERIFY(store.updateProduct(first.id, first.product).succeeded());
    QCOMPARE(dump(reader.record(first.id).value_or(MeasurementRecord())), dump(first));
    QCOMPARE(reader.history(0, "sn-77").size(), 1);
    QVERIFY(!store.updateProduct(first.id + 1000, first.product).succeeded());

    // An observation: begun, its samples added one by one, finished; read
    // back as it was, listed with its kind, and never as a measurement.
    ObservationRecord observation = sampleObservation();
    QVERIFY(store.beginObservation(observation).succeeded() && observation.id > first.id);
    // Sample 3's own write is taken as failed: the end writes it.
    for (int n = 0; n < int(observation.result.samples.size()); ++n)
        QVERIFY(n == 2 ||
                store.addSample(observation.id, n, observation.result.samples.at(n)).succeeded());
    QVERIFY(store.finishObservation(observation).succeeded());
    QString error;
    const std::optional<ObservationRecord> loaded = reader.observation(observation.id, &error);
    QVERIFY2(loaded, qPrintable(error));
    QCOMPARE(dump(*loaded), dump(observation));
    QCOMPARE(loaded->rules, QLatin1String(kObservationRules));
    QCOMPARE(observationVerdictText(loaded->result.verdict), "Incomplete observation");
    const QList<RecordSummary> listed = reader.history(1, "incomplete observation");
    QCOMPARE(listed.size(), 1);
    QCOMPARE(QStringList({listed.first().kind, listed.first().observationVerdict}),
             QStringList({"observation", "Incomplete observation"}));
    QCOMPARE(reader.history(0).last().kind, "measurement");
    QVERIFY(!reader.record(observation.id, &error));
    QVERIFY2(error.endsWith("is an observation, not a measurement"), qPrintable(error));
    QVERIFY(!reader.observation(first.id, &error));
    QVERIFY(!RecordStore().finishObservation(observation).succeeded());
    // Its product fields given later keep what the filter finds of its verdict.
    QVERIFY(store.updateProduct(observation.id, {"Fan F1", {}, {}, {}}).succeeded());
    QCOMPARE(reader.history(0, "incomplete observation").size(), 1);
}

// The records_record_store --write <file> mode: adds the samples over and
// over, printing each id once written, until killed.
int writeForever(const QString& path)
{
    RecordStore store;
    bool ok = store.open(path).succeeded();
    for (qsizetype n = 0; ok; ++n) {
        MeasurementRecord record = sampleRecords()[n % 9];
        ok = store.add(record).succeeded();
        std::printf("%lld\n", static_cast<long long>(record.id));
        std::fflush(stdout);
    }
    return 1;
}

// The records_record_store --observe <file> mode: begins an observation of
// sampleObservation() and adds its samples over and over, printing its id,
// then each sample's index once written, until killed.
int observeForever(const QString& path)
{
    RecordStore store;
    ObservationRecord observation = sampleObservation();
    const QList<ObservedSample> samples = observation.result.samples;
    bool ok = store.open(path).succeeded() && store.beginObservation(observation).succeeded();
    std::printf("%lld\n", static_cast<long long>(observation.id));
    for (int n = 0; ok; ++n) {
        ok = store.addSample(observation.id, n, samples[n % 4]).succeeded();
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
    return 1;
}

// A throw-away cluster listening only on a Unix socket in its temporary
// folder, run as the user postgres under root; stopped when it goes.
struct Cluster
{
    QTemporaryDir dir;
    QString bin;
    bool started = false;

    QString run(const QString& tool, const QStringList& arguments)
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (geteuid() == 0)
            p.start("runuser", QStringList{"-u", "postgres", "--", bin + "/" + tool} + arguments);
        else
            p.start(bin + "/" + tool, arguments);
        const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit &&
                        p.exitCode() == 0;
        return ok ? QString() : tool + " failed: " + QString::fromLocal8Bit(p.readAll());
    }
    QString start()
    {
        QStringList versions =
            QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCollator numeric;
        numeric.setNumericMode(true);
        std::sort(versions.begin(), versions.end(), numeric);
        bin = versions.isEmpty() ? QString() : "/usr/lib/postgresql/" + versions.last() + "/bin";
        if (!QFile::exists(bin + "/initdb"))
            return "no PostgreSQL server in /usr/lib/postgresql; scripts/setup installs it";
        const passwd* postgres = getpwnam("postgres");
        if (geteuid() == 0 &&
            (!postgres || chown(qPrintable(dir.path()), postgres->pw_uid, postgres->pw_gid) != 0))
            return "cannot hand the folder to the user postgres";
        QString failed = run("initdb", {"-D", dir.filePath("data"), "-A", "trust", "-U", "postgres",
                                        "-E", "UTF8", "--locale=C", "--no-sync"});
        if (failed.isEmpty())
            failed = run("pg_ctl", {"-D", dir.filePath("data"), "-l", dir.filePath("log"), "-w",
                                    "-o", "-c listen_addresses='' -F -k " + dir.path(), "start"});
        started = failed.isEmpty();
        return started ? run("createdb", {"-h", dir.path(), "-U", "postgres", "records"}) : failed;
    }
    QString psql(const QString& sql)
    {
        return run("psql", {"-h", dir.path(), "-U", "postgres", "-d", "records", "-v",
                            "ON_ERROR_STOP=1", "-c", sql});
    }
    // Users other than postgres must give a password (scram-sha-256).
    QString requirePasswords()
    {
        QFile hba(dir.filePath("data/pg_hba.conf"));
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            hba.write("local all postgres trust\nlocal all all scram-sha-256\n") < 0)
            return "cannot write pg_hba.conf";
        hba.close();
        return run("pg_ctl", {"-D", dir.filePath("data"), "-w", "reload"});
    }
    QString stop()
    {
        started = false;
        return run("pg_ctl", {"-D", dir.filePath("data"), "-m", "fast", "-w", "stop"});
    }
    QString startAgain()
    {
        const QString failed =
            run("pg_ctl", {"-D", dir.filePath("data"), "-l", dir.filePath("log"), "-w", "-o",
                           "-c listen_addresses='' -F -k " + dir.path(), "start"});
        started = failed.isEmpty();
        return failed;
    }
    ~Cluster()
    {
        if (started)
            stop();
    }
};

// Passes bytes between TCP clients on 127.0.0.1 and the cluster's Unix
// socket, until stalled: then it passes nothing more either way and keeps
// every connection open, as a server that stopped answering does. Its kernel
// still acknowledges what the client sends. With a delay, each piece it
// passes waits that long first, as over a network.
class Relay
{
public:
    explicit Relay(const QString& socketPath) : m_target(socketPath.toLocal8Bit())
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~Relay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const auto& [client, server] : m_pairs)
            if (client >= 0)
                ::close(client), ::close(server);
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }
    void stall(bool stalled) { m_stalled = stalled; }
    void delay(std::chrono::microseconds each) { m_delayUs = int(each.count()); }

private:
    void run()
    {
        while (!m_stop) {
            const bool stalled = m_stalled;
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (const auto& [client, server] : m_pairs) // -1: ended, poll skips it
                if (!stalled)
                    fds.insert(fds.end(), {{client, POLLIN, 0}, {server, POLLIN, 0}});
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int client = ::accept(m_listener, nullptr, nullptr);
                const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                qstrncpy(address.sun_path, m_target.constData(), sizeof address.sun_path);
                if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                    m_pairs.push_back({client, server});
                else
                    ::close(client), ::close(server);
            }
            for (std::size_t n = 1; n < fds.size(); ++n) {
                if (!(fds[n].revents & (POLLIN | POLLHUP)))
                    continue;
                auto& pair = m_pairs[(n - 1) / 2];
                const int to = n % 2 == 1 ? pair.second : pair.first;
                char bytes[8192];
                const ssize_t got = ::read(fds[n].fd, bytes, sizeof bytes);
                if (got > 0 && m_delayUs > 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(m_delayUs));
                if (got <= 0 || ::write(to, bytes, std::size_t(got)) != got) {
                    ::close(pair.first), ::close(pair.second);
                    pair = {-1, -1};
                }
            }
        }
    }

    QByteArray m_target;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stalled{false};
    std::atomic<int> m_delayUs{0};
    std::atomic<bool> m_stop{false};
    std::vector<std::pair<int, int>> m_pairs;
    std::thread m_thread;
};

} // namespace

class RecordStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        roundTripAll(QStringLiteral("sqlite:") + m_dir.filePath("round_trip.sqlite"));
    }
    void upgradeFromVersion1();
    void upgradeFromVersion2();
    void upgradeFromVersion3();
    void unwritableStore_data();
    void unwritableStore();
    void killedWriterLeavesStoreIntact();
    void killedObservationKeepsItsSamples();
    void history_data();
    void history();
    void historyFilter_data();
    void historyFilter();
    void filterReadsOnlyTheRecordsItFinds();
    void postgresRoundTrip();
    void stalledServerFailsTheCallInTime();
    void writeAfterAServerRestart();
    void refusedStoreIsLeftAsItWas_data();
    void refusedStoreIsLeftAsItWas();
    void writerCreatesTheFolder();
    void writerWaitsForAnotherCreatingTheStore();
    void columnsMatchTheSchema();
    void finishingALongObservationOverASlowLink();
    void postgresUserAndPassword();
    void readOnlyFolder_data();
    void readOnlyFolder();
    void damagedObservationSaysWhat_data();
    void damagedObservationSaysWhat();
    void headerOfEachKind();
    void removedStoreKeepsNothing_data();
    void removedStoreKeepsNothing();

private:
    QTemporaryDir m_dir;
};

void RecordStoreTest::upgradeFromVersion1()
{
    // The samples as version 1 wrote them: no product fields, no tool version.
    const QString current = m_dir.filePath("current.sqlite");
    const QString old = m_dir.filePath("version1.sqlite");
    QList<MeasurementRecord> records = sampleRecords();
    {
        RecordStore store;
        QVERIFY(store.open(current).succeeded());
        for (MeasurementRecord& record : records) {
            QVERIFY(store.add(record).succeeded());
            record.product = {};
            record.toolVersion = QString();
            record.result.judgement.guardBandPct = 0;
        }
    }
    const QString columns = "id, measured_ms, utc_offset, verdict, problem, product_class, power, "
                            "evaluation_status, evaluation_problem, any_failed, reply_line, "
                            "fields_found, reply, judgement, port, device";
    QCOMPARE(querySqlite(old, {"CREATE TABLE meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
                               "INSERT INTO meta (name, value) VALUES ('schema_version', '1')",
                               "CREATE TABLE measurements (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "measured_ms BIGINT NOT NULL, utc_offset INTEGER, "
                               "verdict TEXT NOT NULL, problem TEXT, product_class TEXT NOT NULL, "
                               "power TEXT, evaluation_status TEXT NOT NULL, "
                               "evaluation_problem TEXT, any_failed INTEGER NOT NULL, "
                               "reply_line BLOB, fields_found INTEGER NOT NULL, "
                               "reply TEXT NOT NULL, judgement TEXT NOT NULL, port TEXT, "
                               "device TEXT)",
                               "CREATE INDEX measurements_newest ON measurements "
                               "(measured_ms DESC, id DESC)",
                               "ATTACH '" + current + "' AS v2",
                               QStringLiteral("INSERT INTO measurements (%1) SELECT %1 FROM "
                                              "v2.measurements")
                                   .arg(columns),
                               "SELECT count(*) FROM measurements"}),
             QStringLiteral("9"));
    {
        // A reader reads it as it is, and leaves it at version 1.
        RecordStore reader;
        const Outcome opened = reader.open(old, StoreAccess::Read);
        QVERIFY2(opened.succeeded(), qPrintable(opened.reason()));
        for (const MeasurementRecord& record : records)
            QCOMPARE(dump(reader.record(record.id).value_or(MeasurementRecord())), dump(record));
        QCOMPARE(reader.history(0, "LINE FAILED").size(), 1);
        QCOMPARE(reader.history(0).size(), 9);
    }
    QCOMPARE(querySqlite(old, {"SELECT value FROM meta WHERE name = 'schema_version'"}), "1");
    {
        RecordStore store;
        const Outcome opened = store.open(old);
        QVERIFY2(opened.succeeded(), qPrintable(opened.reason()));
        for (const MeasurementRecord& record : records)
            QCOMPARE(dump(store.record(record.id).value_or(MeasurementRecord())), dump(record));
        QCOMPARE(store.history(0, "LINE FAILED").size(), 1);
        MeasurementRecord added = sampleRecords()[0];
        QVERIFY(store.add(added).succeeded());
        QCOMPARE(added.id, 10);
    }
    QCOMPARE(querySqlite(old, {"SELECT value FROM meta WHERE name = 'schema_version'"}), "8");
}

void RecordStoreTest::upgradeFromVersion2()
{
    // The samples as version 2 wrote them: no lab, instrument or conditions.
    const QString old = m_dir.filePath("version2.sqlite");
    QList<MeasurementRecord> records = sampleRecords();
    {
        RecordStore store;
        QVERIFY(store.open(old).succeeded());
        for (MeasurementRecord& record : records) {
            QVERIFY(store.add(record).succeeded());
            record.product.lab = record.product.instrument = record.product.conditions = QString();
            record.result.judgement.guardBandPct = 0;
        }
    }
    QCOMPARE(querySqlite(
                 old, kBackToVersion3 +
                          QStringList{"ALTER TABLE measurements DROP COLUMN lab",
                                      "ALTER TABLE measurements DROP COLUMN instrument",
                                      "ALTER TABLE measurements DROP COLUMN conditions",
                                      "UPDATE meta SET value = '2' WHERE name = 'schema_version'",
                                      "SELECT count(*) FROM measurements"}),
             QStringLiteral("9"));
    RecordStore store;
    const Outcome opened = store.open(old);
    QVERIFY2(opened.succeeded(), qPrintable(opened.reason()));
    for (const MeasurementRecord& record : records)
        QCOMPARE(dump(store.record(record.id).value_or(MeasurementRecord())), dump(record));
    MeasurementRecord added = sampleRecords()[0];
    QVERIFY(store.add(added).succeeded());
    QCOMPARE(dump(store.record(added.id).value_or(MeasurementRecord())), dump(added));
    store.close();
    QCOMPARE(querySqlite(old, {"SELECT value FROM meta WHERE name = 'schema_version'"}), "8");
}

void RecordStoreTest::upgradeFromVersion3()
{
    // The samples as version 3 wrote them: no kind, no observations.
    const QString old = m_dir.filePath("version3.sqlite");
    QList<MeasurementRecord> records = sampleRecords();
    {
        RecordStore store;
        QVERIFY(store.open(old).succeeded());
        for (MeasurementRecord& record : records) {
            QVERIFY(store.add(record).succeeded());
            record.result.judgement.guardBandPct = 0;
        }
    }
    QCOMPARE(querySqlite(
                 old, kBackToVersion3 +
                          QStringList{"UPDATE meta SET value = '3' WHERE name = 'schema_version'",
                                      "SELECT count(*) FROM measurements"}),
             QStringLiteral("9"));
    {
        RecordStore reader;
        QVERIFY(reader.open(old, StoreAccess::Read).succeeded());
        QCOMPARE(reader.history(0).first().kind, "measurement");
        QVERIFY(!reader.observation(records.first().id));
    }
    RecordStore store;
    const Outcome opened = store.open(old);
    QVERIFY2(opened.succeeded(), qPrintable(opened.reason()));
    for (const MeasurementRecord& record : records)
        QCOMPARE(dump(store.record(record.id).value_or(MeasurementRecord())), dump(record));
    ObservationRecord observation = sampleObservation();
    QVERIFY(store.beginObservation(observation).succeeded());
    QVERIFY(store.finishObservation(observation).succeeded());
    QCOMPARE(dump(store.observation(observation.id).value_or(ObservationRecord())),
             dump(observation));
    store.close();
    QCOMPARE(querySqlite(old, {"SELECT value FROM meta WHERE name = 'schema_version'"}), "8");
}

void RecordStoreTest::unwritableStore_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("folderMode"); // 0: missing, -1: a file in its place
    QTest::addColumn<bool>("readOnlyStore");
    QTest::newRow("folder that cannot be made") << "file" << -1 << false;
    QTest::newRow("read-only folder") << "read_only" << 0555 << false;
    QTest::newRow("read-only store file") << "writable" << 0777 << true;
}

void RecordStoreTest::unwritableStore()
{
    QFETCH(QString, folder);
    QFETCH(int, folderMode);
    QFETCH(bool, readOnlyStore);
    QTemporaryDir dir;
    QVERIFY(chmod(qPrintable(dir.path()), 0755) == 0);
    const QString path = dir.filePath(folder + "/records.sqlite");
    if (folderMode < 0) {
        QFile file(dir.filePath(folder));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (folderMode != 0) {
        QVERIFY(QDir(dir.path()).mkdir(folder));
        QVERIFY(!readOnlyStore || RecordStore().open(path).succeeded());
        QVERIFY(chmod(qPrintable(dir.filePath(folder)), mode_t(folderMode)) == 0);
    }
    QVERIFY(!readOnlyStore || chmod(qPrintable(path), 0444) == 0);

    MeasurementRecord record = sampleRecords()[0];
    Outcome outcome = Outcome::ok();
    {
        AsNobody nobody;
        RecordStore store;
        outcome = store.open(path);
        if (outcome.succeeded())
            outcome = store.add(record);
    }
    QVERIFY(!outcome.succeeded());
    QCOMPARE(record.id, 0);
    const QRegularExpression readable("^the record store " + QRegularExpression::escape(path) +
                                      " could not be (opened|written): [a-z].{10,}$");
    QVERIFY2(readable.match(outcome.reason()).hasMatch(), qPrintable(outcome.reason()));
}

void RecordStoreTest::killedWriterLeavesStoreIntact()
{
    const QString path = m_dir.filePath("killed.sqlite");
    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(), {"--write", path});
    QList<qint64> ids;
    while (ids.size() < 40 && writer.waitForReadyRead(10000))
        while (writer.canReadLine())
            ids.append(writer.readLine().toLongLong());
    QVERIFY(ids.size() >= 40 && ids.last() > 0);
    ::kill(pid_t(writer.processId()), SIGKILL);
    QVERIFY(writer.waitForFinished(5000));
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

    QCOMPARE(querySqlite(path, {"PRAGMA integrity_check"}), "ok");
    RecordStore store;
    QVERIFY(store.open(path).succeeded());
    for (qsizetype n = 0; n < ids.size(); ++n) {
        MeasurementRecord expected = sampleRecords()[n % 9];
        expected.id = ids[n];
        QCOMPARE(dump(store.record(ids[n]).value_or(MeasurementRecord())), dump(expected));
    }
    MeasurementRecord after = sampleRecords()[0];
    QVERIFY(store.add(after).succeeded() && after.id > ids.last());
}

// A kill during an observation loses at most the sample in flight: the
// samples written before it read back, the observation "Incomplete
// observation" as never finished.
void RecordStoreTest::killedObservationKeepsItsSamples()
{
    const QString path = m_dir.filePath("killed_observation.sqlite");
    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(), {"--observe", path});
    QList<int> written;
    while (written.size() < 41 && writer.waitForReadyRead(10000))
        while (writer.canReadLine())
            written.append(writer.readLine().toInt());
    QVERIFY(written.size() >= 41 && written.first() > 0);
    ::kill(pid_t(writer.processId()), SIGKILL);
    QVERIFY(writer.waitForFinished(5000));
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

    RecordStore store;
    QVERIFY(store.open(path, StoreAccess::Read).succeeded());
    QString error;
    const std::optional<ObservationRecord> kept = store.observation(written.first(), &error);
    QVERIFY2(kept, qPrintable(error));
    const ObservationResult& r = kept->result;
    // Written: the indexes printed; one more may have been committed unprinted.
    QVERIFY2(r.samples.size() >= written.size() - 1 && r.samples.size() <= written.size(),
             qPrintable(QString::number(r.samples.size())));
    const QList<ObservedSample> samples = sampleObservation().result.samples;
    for (qsizetype n = 0; n < r.samples.size(); ++n)
        QCOMPARE(r.samples.at(n).line, samples.at(n % 4).line);
    QCOMPARE(r.verdict, ObservationVerdict::IncompleteObservation);
    QVERIFY2(r.problem.contains("never finished"), qPrintable(r.problem));
}

void RecordStoreTest::history_data()
{
    QTest::addColumn<int>("limit");
    // Indexes into the records added at base + 2, 5, 5, 1, unknown and 3 minutes.
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("all") << 0 << QList<int>{2, 1, 5, 0, 3, 4};
    QTest::newRow("limit") << 2 << QList<int>{2, 1};
}

void RecordStoreTest::history()
{
    QFETCH(int, limit);
    QFETCH(QList<int>, expected);
    RecordStore store;
    QVERIFY(store.open(m_dir.filePath(QTest::currentDataTag()) + ".sqlite").succeeded());
    const QDateTime base(QDate(2024, 5, 1), QTime(8, 0), QTimeZone(7200));
    QList<int> order;
    for (int minutes : {2, 5, 5, 1, -1, 3}) {
        MeasurementRecord record = sampleRecords()[0];
        record.result.measuredAt = minutes < 0 ? QDateTime() : base.addSecs(minutes * 60);
        taken(record);
        QVERIFY(store.add(record).succeeded());
    }
    QString error;
    const QList<RecordSummary> list = store.history(limit, {}, &error);
    for (const RecordSummary& s : list)
        order.append(int(s.id) - 1);
    QCOMPARE(order, expected);
    const RecordSummary& newest = list.first();
    QCOMPARE(newest.measuredAt.offsetFromUtc(), 7200);
    QCOMPARE(QStringList({newest.measuredAt.toString(Qt::ISODate), classLetter(newest.productClass),
                          verdictText(newest.verdict), newest.product, newest.serial,
                          newest.operatorName, newest.port}),
             QStringList({"2024-05-01T08:05:00+02:00", "A", "Pass", "Hand mixer HM-3", "SN 0042",
                          "Jürgen Weiß", "Com 1"}));
    // The history names the guard band a record was judged under.
    MeasurementRecord guarded = sampleRecords()[1];
    guarded.result.measuredAt = base.addSecs(3600);
    taken(guarded);
    QVERIFY(store.add(guarded).succeeded());
    QCOMPARE(store.history(1).first().guardBandPct, 12.5);
}

void RecordStoreTest::historyFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("expected"); // indexes into sampleRecords()
    QTest::newRow("product, other case") << "MIXER" << QList<int>{0};
    QTest::newRow("operator, umlaut") << "JÜRGEN" << QList<int>{0};
    QTest::newRow("serial") << "sn 00" << QList<int>{0};
    QTest::newRow("notes, % is no wildcard") << "50 %" << QList<int>{0};
    QTest::newRow("_ is no wildcard") << "_" << QList<int>{};
    QTest::newRow("verdict text") << "fail" << QList<int>{1, 7};
    QTest::newRow("class letter") << "b" << QList<int>{8};
    QTest::newRow("not across fields") << "fanpass" << QList<int>{};
    // The mark every list shows for a record made on the simulated analyzer.
    QTest::newRow("simulated") << "Simulated" << QList<int>{6};
    QTest::newRow("part of the mark") << "simul" << QList<int>{6};
}

void RecordStoreTest::historyFilter()
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, expected);
    RecordStore store;
    QVERIFY(store.open(m_dir.filePath("filter.sqlite")).succeeded());
    if (store.history(0).isEmpty())
        for (MeasurementRecord record : sampleRecords())
            QVERIFY(store.add(record).succeeded());
    QList<int> found;
    for (const RecordSummary& s : store.history(0, filter)) {
        found.append(int(s.id) - 1);
        QCOMPARE(s.simulated, s.id - 1 == 6);
    }
    std::sort(found.begin(), found.end());
    QCOMPARE(found, expected);
}

void RecordStoreTest::filterReadsOnlyTheRecordsItFinds()
{
    // The store's query for a text no record holds, as SQLite plans it: the
    // index gives the records, no row is read to look for the text.
    const QString path = m_dir.filePath("plan.sqlite");
    {
        RecordStore store;
        QVERIFY(store.open(path).succeeded());
        for (MeasurementRecord record : sampleRecords())
            QVERIFY(store.add(record).succeeded());
        QVERIFY(store.history(0, "held by none").isEmpty());
    }
    QStringList plan;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "plan");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QString reason;
        const int version = recordSchemaVersion(db, &reason);
        HistoryQuery query;
        query.text = "held by none";
        const HistoryCondition condition = historyCondition(
            query, version, keepsSearchIndex(db, version) ? TextLookup::Index : TextLookup::Scan);
        QSqlQuery explain(db);
        QVERIFY(explain.prepare("EXPLAIN QUERY PLAN SELECT id FROM measurements" + condition.where +
                                " ORDER BY measured_ms DESC, id DESC"));
        for (int n = 0; n < int(condition.values.size()); ++n)
            explain.bindValue(n, condition.values[n]);
        QVERIFY(explain.exec());
        while (explain.next())
            plan << explain.value(3).toString();
    }
    QSqlDatabase::removeDatabase("plan");
    QVERIFY2(plan.filter(QRegularExpression("^SCAN measurements( |$)")).isEmpty() &&
                 !plan.filter("VIRTUAL TABLE INDEX").isEmpty(),
             qPrintable(plan.join(" | ")));
}

void RecordStoreTest::postgresRoundTrip()
{
    Cluster cluster;
    const QString started = cluster.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const QString storeName = "postgresql://postgres@localhost/records?host=" + cluster.dir.path();
    roundTripAll(storeName);
    if (QTest::currentTestFailed())
        return;

    RecordStore store;
    QVERIFY(store.open(storeName).succeeded());
    QCOMPARE(cluster.stop(), QString());
    MeasurementRecord late = sampleRecords()[0];
    const Outcome outcome = store.add(late);
    QVERIFY(!outcome.succeeded() && late.id == 0);
    QVERIFY2(
        outcome.reason().startsWith("the record store " + storeName + " could not be written: "),
        qPrintable(outcome.reason()));
}

// The relay stops passing bytes once the store is open: a server that
// accepts what is sent and never answers. Only the store's own deadline ends
// the wait, for a write and for a read.
void RecordStoreTest::stalledServerFailsTheCallInTime()
{
    Cluster cluster;
    const QString started = cluster.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    Relay relay(cluster.dir.filePath(".s.PGSQL.5432"));
    QVERIFY(relay.port() != 0);
    const QString storeName =
        QStringLiteral("postgresql://postgres@127.0.0.1:%1/records").arg(relay.port());
    // A lost connection is reported as a reason, never as Qt's warning.
    QTest::failOnWarning(QRegularExpression(".*"));
    RecordStore store;
    const Outcome opened = store.open(storeName);
    QVERIFY2(opened.succeeded(), qPrintable(opened.reason()));

    relay.stall(true);
    MeasurementRecord record = sampleRecords()[0];
    QElapsedTimer waited;
    waited.start();
    const Outcome outcome = store.add(record);
    const qint64 ms = waited.elapsed();
    qInfo("a write to a stalled server failed after %lld ms", ms);
    QVERIFY(!outcome.succeeded() && record.id == 0);
    QVERIFY2(outcome.reason().startsWith("the record store " + storeName +
                                         " could not be written: the server stopped answering"),
             qPrintable(outcome.reason()));
    QVERIFY2(ms < kStoreDeadline.count() + 2000, qPrintable(QString::number(ms)));

    // Answering again, it takes the next record on a new connection.
    relay.stall(false);
    QVERIFY(store.add(record).succeeded() && record.id > 0);

    // A read is bounded as a whole: preparing its statement, running it and
    // fetching its rows.
    relay.stall(true);
    waited.restart();
    QString error;
    QVERIFY(store.history(0, {}, &error).isEmpty());
    QVERIFY2(error.startsWith("the record store " + storeName +
                              " could not be read: the server stopped answering"),
             qPrintable(error));
    QVERIFY2(waited.elapsed() < kStoreDeadline.count() + 2000,
             qPrintable(QString::number(waited.elapsed())));
}

void RecordStoreTest::writeAfterAServerRestart()
{
    Cluster cluster;
    const QString started = cluster.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    RecordStore store;
    QVERIFY(store.open("postgresql://postgres@localhost/records?host=" + cluster.dir.path())
                .succeeded());
    QCOMPARE(cluster.stop(), QString());
    QCOMPARE(cluster.startAgain(), QString());
    MeasurementRecord record = sampleRecords()[0];
    const Outcome added = store.add(record);
    QVERIFY2(added.succeeded(), qPrintable(added.reason()));
    QCOMPARE(dump(store.record(record.id).value_or(MeasurementRecord())), dump(record));
}

void RecordStoreTest::refusedStoreIsLeftAsItWas_data()
{
    QTest::addColumn<bool>("foreign"); // another program's file; false: none
    QTest::addColumn<bool>("reader");
    QTest::addColumn<QString>("reason");
    QTest::newRow("reader, no store") << false << true << "there is no such file";
    QTest::newRow("reader, other program's file")
        << true << true
        << "it is another program's database (it holds the tables orders, "
           "parts and none of this tool's)";
    QTest::newRow("writer, other program's file")
        << true << false
        << "it is another program's database (it holds the tables orders, "
           "parts and none of this tool's)";
}

void RecordStoreTest::refusedStoreIsLeftAsItWas()
{
    QFETCH(bool, foreign);
    QFETCH(bool, reader);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath("other.db");
    if (foreign)
        QCOMPARE(querySqlite(path, {"CREATE TABLE parts (n INTEGER)",
                                    "CREATE TABLE orders (n INTEGER)", "PRAGMA journal_mode"}),
                 "delete");
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);

    RecordStore store;
    const Outcome opened = store.open(path, reader ? StoreAccess::Read : StoreAccess::Write);
    QVERIFY(!opened.succeeded());
    QCOMPARE(opened.reason(), "the record store " + path + " could not be opened: " + reason +
                                  (foreign ? "; name a store of its own" : ""));
    store.close();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
    if (foreign) {
        QCOMPARE(querySqlite(path, {"SELECT group_concat(name) FROM sqlite_master"}),
                 "parts,orders");
        QCOMPARE(querySqlite(path, {"PRAGMA journal_mode"}), "delete");
    }
}

void RecordStoreTest::writerCreatesTheFolder()
{
    const QString path = m_dir.filePath("new/lab/records.sqlite");
    RecordStore store;
    const Outcome opened = store.open(path);
    QVERIFY2(opened.succeeded(), qPrintable(opened.reason()));
    MeasurementRecord record = sampleRecords()[0];
    QVERIFY(store.add(record).succeeded());
    QVERIFY(QFileInfo(path).isFile());
}

// Two benches starting on one new store: while one holds its first write
// lock, the other's switch to the write-ahead log waits instead of failing.
void RecordStoreTest::writerWaitsForAnotherCreatingTheStore()
{
    const QString path = m_dir.filePath("shared-new.sqlite");
    {
        QSqlDatabase first = QSqlDatabase::addDatabase("QSQLITE", "first-writer");
        first.setDatabaseName(path);
        QVERIFY(first.open());
        QSqlQuery lock(first);
        QVERIFY(lock.exec("BEGIN IMMEDIATE"));
        QVERIFY(lock.exec("CREATE TABLE scratch (x INTEGER)"));
        Outcome opened = Outcome::failed("not run");
        std::thread second([&] {
            RecordStore store;
            opened = store.open(path);
        });
        QThread::msleep(300);
        QVERIFY(lock.exec("ROLLBACK"));
        second.join();
        QVERIFY2(opened.succeeded(), qPrintable(opened.reason()));
        first.close();
    }
    QSqlDatabase::removeDatabase("first-writer");
}

// The column table names the columns a new store is given, in their order
// and with their declared types.
void RecordStoreTest::columnsMatchTheSchema()
{
    const QString path = m_dir.filePath("columns.sqlite");
    QVERIFY(RecordStore().open(path).succeeded());
    QStringList table;
    for (const RecordColumn& column : recordColumns())
        table.append(QString::fromLatin1(column.name) + ' ' + QString::fromLatin1(column.sqlType));
    QCOMPARE(querySqlite(path, {"SELECT group_concat(c, ',') FROM (SELECT name || ' ' || type AS c "
                                "FROM pragma_table_info('measurements') ORDER BY cid)"}),
             table.join(','));
}

// Ten thousand samples (22 h at one a 8 s), all but two written as they
// arrived, over a link of about 0.5 ms each way: the end is written, with
// the two missing samples, in time that does not grow with their number.
void RecordStoreTest::finishingALongObservationOverASlowLink()
{
    QTest::failOnWarning(QRegularExpression(".*"));
    Cluster cluster;
    const QString started = cluster.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const QString direct = "postgresql://postgres@localhost/records?host=" + cluster.dir.path();

    ObservationRecord observation = sampleObservation();
    ObservationResult& r = observation.result;
    const ObservedSample first = r.samples.first();
    r.samples.clear();
    constexpr int kSamples = 10000;
    for (int n = 0; n < kSamples; ++n) {
        ObservedSample sample = first;
        sample.startS = 8.0 * n;
        sample.measuredAt = observation.startedAt.addMSecs(8000LL * (n + 1));
        r.samples.append(sample);
    }
    r.durationS = 80000;
    r.elapsedS = 8.0 * kSamples;
    r.sampleIntervalS = 8.0;
    r.judgement = judgeSamples(r.samples, r.choice, ObservationEnd::Completed, r.sampleIntervalS);
    r.samplesNotJudged = r.judgement.samplesNotJudged;
    r.verdict = r.judgement.verdict;
    {
        RecordStore writer;
        QVERIFY(writer.open(direct).succeeded());
        QVERIFY(writer.beginObservation(observation).succeeded());
    }
    // The samples written as they arrived, but 18 and 10000, in one statement.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "samples");
        db.setHostName(cluster.dir.path());
        db.setUserName("postgres");
        db.setDatabaseName("records");
        QVERIFY(db.open());
        QSqlQuery insert(db);
        const auto closeAfter = qScopeGuard([&] {
            insert.finish();
            insert = QSqlQuery();
            db.close();
        });
        QVERIFY(insert.prepare(
            "INSERT INTO observation_samples SELECT ?, g, 8.0 * g, ?::bigint + 8000 * (g + 1), ?, "
            "?, "
            "NULL, ?, 'whole' FROM generate_series(0, ?) AS g WHERE g NOT IN (17, ?)"));
        for (const QVariant& value :
             {QVariant(observation.id), QVariant(observation.startedAt.toMSecsSinceEpoch()),
              QVariant(observation.startedAt.offsetFromUtc()), QVariant(verdictText(first.verdict)),
              replyLineValue(first.line), QVariant(kSamples - 1), QVariant(kSamples - 1)})
            insert.addBindValue(value);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }
    QSqlDatabase::removeDatabase("samples");
    QVERIFY(first.problem.isNull() && first.reply == ObservedSample::Reply::Whole);

    Relay relay(cluster.dir.filePath(".s.PGSQL.5432"));
    QVERIFY(relay.port() != 0);
    // 1 ms each way: a statement per sample would take 20 s, twice the
    // store's own deadline for a call, so finishing would fail.
    relay.delay(std::chrono::microseconds(1000));
    RecordStore store;
    const Outcome opened =
        store.open(QStringLiteral("postgresql://postgres@127.0.0.1:%1/records").arg(relay.port()));
    QVERIFY2(opened.succeeded(), qPrintable(opened.reason()));
    QElapsedTimer took;
    took.start();
    const Outcome finished = store.finishObservation(observation);
    const qint64 ms = took.elapsed();
    qInfo("finishing %d samples over the slow link took %lld ms", kSamples, ms);
    QVERIFY2(finished.succeeded(), qPrintable(finished.reason()));

    RecordStore reader;
    QVERIFY(reader.open(direct, StoreAccess::Read).succeeded());
    QString error;
    const std::optional<ObservationRecord> kept = reader.observation(observation.id, &error);
    QVERIFY2(kept, qPrintable(error));
    QCOMPARE(dump(*kept), dump(observation));
}

// The URL's user and password, from the URL or libpq's PGPASSWORD; a
// refused connection says what to do in plain words.
void RecordStoreTest::postgresUserAndPassword()
{
    Cluster cluster;
    QString failed = cluster.start();
    if (failed.isEmpty())
        failed = cluster.psql("CREATE ROLE alice LOGIN PASSWORD 'sesame'; "
                              "ALTER DATABASE records OWNER TO alice");
    if (failed.isEmpty())
        failed = cluster.requirePasswords();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString socket = "host=" + cluster.dir.path();
    qputenv("PGPASSFILE", cluster.dir.filePath("no-pgpass").toLocal8Bit());
    const struct
    {
        const char* url;
        const char* pgPassword; // nullptr: not set
        const char* reason;     // in the failure; nullptr: opens
    } cases[] = {
        {"postgresql://localhost/records?%1&user=alice", nullptr,
         "the server asks for a password and none was given: set PGPASSWORD, or add the line "
         "host:port:dbname:user:password to ~/.pgpass (mode 0600)"},
        {"postgresql://localhost/records?%1&user=alice", "sesame", nullptr},
        {"postgresql://bob@localhost/records?user=alice&%1", "sesame", nullptr},
        {"postgresql://alice:sesame@localhost/records?%1", nullptr, nullptr},
        {"postgresql://localhost/records?user=alice&password=sesame&%1", nullptr, nullptr},
        {"postgresql://localhost/records?%1&user=alice", "wrong",
         "the server refused the password of the user alice: check PGPASSWORD or ~/.pgpass"},
        {"postgresql://localhost/lab?%1&user=postgres", nullptr,
         "the server has no database lab: create it first (createdb lab)"},
    };
    for (const auto& c : cases) {
        if (c.pgPassword)
            qputenv("PGPASSWORD", c.pgPassword);
        else
            qunsetenv("PGPASSWORD");
        RecordStore store;
        const Outcome opened = store.open(QString::fromLatin1(c.url).arg(socket));
        MeasurementRecord record = sampleRecords()[0];
        const Outcome added = opened.succeeded() ? store.add(record) : opened;
        const QString what = QString::fromLatin1(c.url) + ": " + added.reason();
        QVERIFY2(added.succeeded() == !c.reason, qPrintable(what));
        QVERIFY2(!c.reason || added.reason().endsWith(QLatin1String(c.reason)), qPrintable(what));
        QVERIFY2(!added.reason().contains("sesame"), qPrintable(what));
    }
    qunsetenv("PGPASSWORD");
    qunsetenv("PGPASSFILE");
}

void RecordStoreTest::readOnlyFolder_data()
{
    QTest::addColumn<QString>("left");   // what a writer leaves in the folder
    QTest::addColumn<QString>("reason"); // in the failure; empty: read
    QTest::newRow("checkpointed file") << "closed"
                                       << "";
    QTest::newRow("writer still open") << "open"
                                       << "";
    QTest::newRow("log without its index")
        << "log"
        << "may only be read, and its write-ahead log records.sqlite-wal holds changes";
}

// A store in a folder the reader may only read: read as SQLite can, or
// refused with the reason in plain words.
void RecordStoreTest::readOnlyFolder()
{
    QFETCH(QString, left);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(chmod(qPrintable(dir.path()), 0755) == 0);
    const QString folder = dir.filePath("lab");
    const QString path = folder + "/records.sqlite";
    QVERIFY(QDir().mkpath(folder));
    RecordStore writer;
    QVERIFY(writer.open(left == "log" ? dir.filePath("records.sqlite") : path).succeeded());
    MeasurementRecord record = sampleRecords()[0];
    QVERIFY(writer.add(record).succeeded());
    if (left == "closed")
        writer.close();
    if (left == "log") // a copy while the log holds the record
        for (const char* file : {"records.sqlite", "records.sqlite-wal"})
            QVERIFY(QFile::copy(dir.filePath(file), folder + '/' + file));
    QVERIFY(QFileInfo(path + "-wal").exists() == (left != "closed"));
    QVERIFY(chmod(qPrintable(folder), 0555) == 0);

    QString error;
    QList<RecordSummary> listed;
    {
        AsNobody nobody;
        RecordStore reader;
        const Outcome opened = reader.open(path, StoreAccess::Read);
        error = opened.reason();
        if (opened.succeeded())
            listed = reader.history(0, {}, &error);
    }
    QVERIFY(chmod(qPrintable(folder), 0755) == 0);
    if (reason.isEmpty()) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().id, record.id);
    } else {
        QVERIFY2(error.startsWith("the record store " + path + " could not be opened: its folder"),
                 qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }
}

void RecordStoreTest::damagedObservationSaysWhat_data()
{
    QTest::addColumn<QString>("damage"); // SQL; %1: the observation's id
    QTest::addColumn<QString>("reason"); // the end of the failure; %1: its id
    QTest::newRow("sample's verdict")
        << "UPDATE observation_samples SET verdict = 'Passed?' "
           "WHERE observation_id = %1 AND sample_index = 2"
        << "sample 3 of observation %1 holds an unknown verdict \"Passed?\"";
    QTest::newRow("sample's reply")
        << "UPDATE observation_samples SET reply = 'halved' "
           "WHERE observation_id = %1 AND sample_index = 0"
        << "sample 1 of observation %1 holds an unknown reply state \"halved\"";
    QTest::newRow("verdict") << "UPDATE measurements SET verdict = 'Maybe' WHERE id = %1"
                             << "observation %1 holds an unknown verdict \"Maybe\"";
    QTest::newRow("class") << "UPDATE measurements SET product_class = 'Q' WHERE id = %1"
                           << "observation %1 holds an unknown class \"Q\"";
    QTest::newRow("own row") << "DELETE FROM observations WHERE id = %1"
                             << "observation %1 is damaged: its row in the observations table "
                                "is missing";
}

void RecordStoreTest::damagedObservationSaysWhat()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath("damaged.sqlite");
    ObservationRecord observation = sampleObservation();
    {
        RecordStore store;
        QVERIFY(store.open(path).succeeded() && store.beginObservation(observation).succeeded());
        QVERIFY(store.finishObservation(observation).succeeded());
    }
    QCOMPARE(querySqlite(path, {damage.arg(observation.id)}), "");
    RecordStore reader;
    QVERIFY(reader.open(path, StoreAccess::Read).succeeded());
    QString error;
    QVERIFY(!reader.observation(observation.id, &error));
    QVERIFY2(error.endsWith(reason.arg(observation.id)), qPrintable(error));
    QCOMPARE(reader.recordKind(observation.id), "observation");
}

void RecordStoreTest::headerOfEachKind()
{
    // A power is a Class D product's alone; the rules are the kind's.
    const ObservationRecord observation = newObservationRecord(
        QStringLiteral("Com 1"), {}, {ProductClass::A, QStringLiteral("75"), 2}, 30, {});
    QCOMPARE(QStringList({classLetter(observation.choice.productClass),
                          observation.choice.power.text(), observation.rules}),
             QStringList({"A", "", kObservationRules}));
    QCOMPARE(observation.choice.guardBandPct, 2.0);
    const MeasurementRecord measurement = newRecord(sampleRecords()[1].result, {}, {});
    QCOMPARE(QStringList({classLetter(measurement.choice.productClass),
                          measurement.choice.power.text(), measurement.rules}),
             QStringList({"D", "75", kMeasurementRules}));
    QCOMPARE(measurement.choice.guardBandPct, 12.5);
    QCOMPARE(measurement.startedAt, measurement.result.measuredAt);
}

void RecordStoreTest::removedStoreKeepsNothing_data()
{
    QTest::addColumn<bool>("replaced"); // another store put at its path
    QTest::newRow("removed") << false;
    QTest::newRow("replaced") << true;
}

// SQLite writes on into a file removed while it is open: the write commits
// but nobody finds it again.
void RecordStoreTest::removedStoreKeepsNothing()
{
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.sqlite"));
    const QString other = dir.filePath(QStringLiteral("other.sqlite"));
    QVERIFY(RecordStore().open(other).succeeded());
    RecordStore store;
    QVERIFY(store.open(path).succeeded());
    QVERIFY(QFile::remove(path));
    QVERIFY(!replaced || QFile::rename(other, path));

    MeasurementRecord record = sampleRecords()[0];
    const Outcome added = store.add(record);
    QVERIFY(!added.succeeded());
    QCOMPARE(added.reason(), "the record store " + path +
                                 " was removed or replaced during the measurement, so nothing "
                                 "was kept there");
    QCOMPARE(record.id, 0);
    QVERIFY(store.removedOrReplaced());
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--write") == 0)
        return writeForever(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--observe") == 0)
        return observeForever(QString::fromLocal8Bit(argv[2]));
    RecordStoreTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_record_store.moc"
