// The command line as an operator runs it: `iec1000 measure` and friends as a
// process without a display, against the simulated analyzer on a
// pseudo-terminal, with a temporary record store.

#include "analyzer_lines.h"
#include "class_evaluation.h"
#include "observation.h"
#include "pty_pair.h"
#include "record_store.h"
#include "rejudge.h"
#include "simulator.h"
#include "sort_out.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <signal.h>
#include <unistd.h>

namespace {

struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// No display and no platform plugin chosen: the command line needs neither.
QProcessEnvironment headless()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "IEC1000_DB", "IEC1000_COM1",
                             "IEC1000_COM2", "IEC1000_COM3", "IEC1000_COM4"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("DISPLAY"), QString());
    return environment;
}

void startTool(QProcess& tool, const QStringList& arguments,
               const QProcessEnvironment& environment = headless())
{
    tool.setProcessEnvironment(environment);
    tool.start(qEnvironmentVariable("IEC1000_BIN"), arguments);
}

// Runs the tool to its end; exitCode stays -1 when it did not end in time.
ToolRun runTool(const QStringList& arguments, int timeoutMs = 40000,
                const QProcessEnvironment& environment = headless())
{
    QProcess tool;
    startTool(tool, arguments, environment);
    ToolRun run;
    if (tool.waitForFinished(timeoutMs) && tool.exitStatus() == QProcess::NormalExit)
        run.exitCode = tool.exitCode();
    else
        tool.kill();
    run.out = tool.readAllStandardOutput();
    run.err = tool.readAllStandardError();
    return run;
}

// The bytes the simulator wrote in answer to ":FRD?".
QByteArray replySent(const Simulator& sim)
{
    QByteArray reply;
    bool asked = false;
    for (const SimLogEntry& entry : sim.log()) {
        if (entry.direction == "RX")
            asked = entry.bytes == ":FRD?\r\n";
        else if (asked && entry.direction == "TX")
            reply += entry.bytes;
    }
    return reply;
}

QJsonObject jsonObject(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("not JSON (%s): %s", qPrintable(error.errorString()), text.constData());
    return document.object();
}

// The limit and state of each harmonic as the product judges `reply`.
QList<QPair<QString, QString>> productJudgement(const QByteArray& reply, ProductClass productClass,
                                                const QString& power)
{
    const Judgement judgement =
        Limits(ClassChoice{productClass, power}, measuredValues(SortOut(QString::fromLatin1(reply))));
    QList<QPair<QString, QString>> cells;
    for (std::size_t cell = 0; cell < judgement.limits.size(); ++cell)
        cells.append({judgement.limits[cell], cellStateName(judgement.states[cell])});
    return cells;
}

QList<QPair<QString, QString>> jsonJudgement(const QJsonObject& result)
{
    QList<QPair<QString, QString>> cells;
    for (const QJsonValue& harmonic : result.value(QStringLiteral("harmonics")).toArray())
        cells.append({harmonic[QStringLiteral("limit")].toString(),
                      harmonic[QStringLiteral("state")].toString()});
    return cells;
}

#define START_SIM(sim, scenario)                                                                   \
    do {                                                                                           \
        QByteArray why;                                                                            \
        QVERIFY2(ptsUsable(&why), why.constData());                                                \
        QVERIFY2(QFileInfo(qEnvironmentVariable("IEC1000_BIN")).isExecutable(),                    \
                 "IEC1000_BIN names the built iec1000");                                           \
        QVERIFY2((sim).start(scenario), qPrintable((sim).errorString()));                          \
    } while (false)

} // namespace

class TestCommandLineEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void measureSendsWhatTheWindowSends();
    void verdictForEachClass_data();
    void verdictForEachClass();
    void noVerdict_data();
    void noVerdict();
    void usageErrorsTouchNoPort_data();
    void usageErrorsTouchNoPort();
    void commandHelp_data();
    void commandHelp();
    void toolHelpAndUnknownCommand_data();
    void toolHelpAndUnknownCommand();
    void noDisplayNoCommand_data();
    void noDisplayNoCommand();
    void countdownOnATerminal();
    void interruptStopsTheCycle_data();
    void interruptStopsTheCycle();
    void closedStandardOutputKeepsTheVerdict();
    void evaluateJudgesASavedReplyAsMeasureDid();
    void evaluateRecordKeepsItsGuardBand();
    void historyAndReportOfAMeasurement();
    void portsListsTheComDevice();
    void unusableStoreEndsMeasureBeforeAnythingIsSent();
    void damagedObservationSaysWhatIsDamaged_data();
    void damagedObservationSaysWhatIsDamaged();
    void passwordInTheStoreNameWarnsOnce();
    void historyOfAMissingStore();
    void missingReportFolderEndsMeasureBeforeAnythingIsSent();
    void storeRemovedDuringMeasureKeepsNoRecord();
    void observeAMomentaryExcursion();
    void observeClassDByTheMeasuredPower();
    void measureClassDAtTheLabsBasis();
    void analyzeExitCodes();
    void observeClassCWithAGlitchInTheFundamental();

private:
    QString store() const { return m_dir.filePath(QStringLiteral("records.sqlite")); }
    QStringList measureArguments(const QString& port, const QString& productClass) const
    {
        QStringList arguments{QStringLiteral("measure"),
                              QStringLiteral("--port"),
                              port,
                              QStringLiteral("--class"),
                              productClass,
                              QStringLiteral("--format"),
                              QStringLiteral("json"),
                              QStringLiteral("--db"),
                              store()};
        if (productClass == QLatin1String("D"))
            arguments << QStringLiteral("--power") << QStringLiteral("75");
        return arguments;
    }

    QTemporaryDir m_dir;
};

void TestCommandLineEndToEnd::init()
{
    QVERIFY(m_dir.isValid());
    QFile::remove(store());
}

// The port as Windows names it, COM1: Com 1, whose device the progress names.
// Before it triggers, the command asks once whether an analyzer answers.
void TestCommandLineEndToEnd::measureSendsWhatTheWindowSends()
{
    Simulator sim;
    START_SIM(sim, QStringLiteral("pass"));

    const ToolRun run = runTool(measureArguments(QStringLiteral("COM1"), QStringLiteral("A")) +
                                QStringList{QStringLiteral("--com1"), sim.devicePath()});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.startsWith("Connecting to " + sim.devicePath().toUtf8() + " (Com 1)\n"),
             run.err.constData());

    QList<QByteArray> expected;
    for (const QByteArray& line :
         kExpectedConfiguration + QList<QByteArray>{"*STB?", "*TRG", "*STB?", ":FRD?", "*RST"})
        expected.append(line + "\r\n");
    sim.waitForReceived(int(expected.size()), 3000);
    QTest::qWait(200); // anything sent after *RST would show by now
    QCOMPARE(sim.received(), expected);
    for (const char* progress : {"Connecting", "Configuring", "Connected & Configured", "Triggered",
                                 "Waiting for the analyzer", "Retrieving results....", "Pass"})
        QVERIFY2(run.err.contains(progress), run.err.constData());
    QVERIFY2(!run.err.contains('\r'), "no countdown when standard error is not a terminal");
}

void TestCommandLineEndToEnd::verdictForEachClass_data()
{
    QTest::addColumn<QString>("productClass");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("verdict");
    for (const char* productClass : {"A", "B", "C", "D"}) {
        QTest::addRow("%s-pass", productClass) << productClass << "pass" << 0 << "Pass";
        QTest::addRow("%s-fail", productClass) << productClass << "fail" << 1 << "Fail";
    }
}

// The verdict by exit code and JSON, each limit and state as the window's own
// logic gives them for the reply the analyzer sent.
void TestCommandLineEndToEnd::verdictForEachClass()
{
    QFETCH(QString, productClass);
    QFETCH(QString, scenario);
    QFETCH(int, exitCode);
    QFETCH(QString, verdict);
    Simulator sim;
    START_SIM(sim, scenario);

    const ToolRun run = runTool(measureArguments(sim.devicePath(), productClass));
    QCOMPARE(run.exitCode, exitCode);
    const QJsonObject result = jsonObject(run.out);
    QCOMPARE(result.value(QStringLiteral("verdict")).toString(), verdict);
    QCOMPARE(result.value(QStringLiteral("class")).toString(), productClass);

    const QByteArray reply = replySent(sim);
    QVERIFY(!reply.isEmpty());
    const QString power = productClass == QLatin1String("D") ? QStringLiteral("75") : QString();
    QCOMPARE(jsonJudgement(result), productJudgement(reply, *classFromLetter(productClass), power));
}

void TestCommandLineEndToEnd::noVerdict_data()
{
    QTest::addColumn<QString>("scenario"); // empty: no simulator
    QTest::addColumn<QString>("port");     // empty: the simulator's device
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("verdict"); // on stderr
    QTest::addColumn<int>("timeoutMs");
    const auto row = [](const char* name, const QString& scenario, const QString& port,
                        int exitCode, const QString& verdict, int timeoutMs) {
        QTest::newRow(name) << scenario << port << exitCode << verdict << timeoutMs;
    };
    row("short", "short", "", 2, "Incomplete result", 40000);
    row("over-range", "over-range", "", 2,
        "(the rms current) \"9.9100E+37\" is not a number: 9.9E+37", 40000);
    row("status-never", "status-never", "", 2, "Analyzer did not answer", 60000);
    row("silent", "silent", "", 3, "Connected & Configured\niec1000: no analyzer answers on ",
        15000);
    row("missing-device", "", "/dev/does-not-exist", 3, "/dev/does-not-exist", 5000);
    row("not-a-terminal", "", "/dev/null", 3, "/dev/null could not be opened: it is not a terminal",
        5000);
    // The line goes when the analyzer is first asked its status, before the
    // trigger, or during the cycle.
    row("hang-up", "hang-up", "", 3, "iec1000: the line to the analyzer at ", 15000);
    row("hang-up-result", "hang-up-result", "", 3,
        "\n\nCheck the cable and the analyzer, then run the measurement again.", 40000);
}

void TestCommandLineEndToEnd::noVerdict()
{
    QFETCH(QString, scenario);
    QFETCH(QString, port);
    QFETCH(int, exitCode);
    QFETCH(QString, verdict);
    QFETCH(int, timeoutMs);
    Simulator sim;
    if (!scenario.isEmpty()) {
        START_SIM(sim, scenario);
        port = sim.devicePath();
    }

    const ToolRun run = runTool(measureArguments(port, QStringLiteral("A")), timeoutMs);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(verdict.toUtf8()), run.err.constData());
}

void TestCommandLineEndToEnd::usageErrorsTouchNoPort_data()
{
    QTest::addColumn<QStringList>("options"); // of measure, or "observe" and its options
    QTest::addColumn<QString>("named");       // in the error; empty: not checked
    QTest::newRow("unknown option") << QStringList{"--class", "A", "--colour", "red"} << "";
    QTest::newRow("D without power") << QStringList{"--class", "D"} << "";
    QTest::newRow("class E") << QStringList{"--class", "E"} << "";
    QTest::newRow("format xml") << QStringList{"--class", "A", "--format", "xml"} << "";
    QTest::newRow("D power 1e6") << QStringList{"--class", "D", "--power", "1e6"}
                                 << "from 50 to 600";
    QTest::newRow("port 5") << QStringList{"--class", "A", "--port", "5"}
                            << "Com 1 to Com 4 or a device path";
    QTest::newRow("report txt") << QStringList{"--class", "A", "--report", "r.txt"} << "";
    QTest::newRow("observe 29 s") << QStringList{"observe", "--class", "A", "--duration", "29"}
                                  << "30 to 86400 seconds";
    QTest::newRow("observe 86401 s")
        << QStringList{"observe", "--class", "A", "--duration", "86401"} << "30 to 86400 seconds";
    QTest::newRow("guard band 51") << QStringList{"--class", "A", "--guard-band", "51"}
                                   << "--guard-band takes a percentage from 0 to 50";
    QTest::newRow("observe guard band -1")
        << QStringList{"observe", "--class", "A", "--guard-band", "-1"} << "from 0 to 50";
}

// The port does not exist: a tool that tried to open it would end with 3.
void TestCommandLineEndToEnd::usageErrorsTouchNoPort()
{
    QFETCH(QStringList, options);
    QFETCH(QString, named);
    const QString command = options.first() == QLatin1String("observe") ? options.takeFirst()
                                                                        : QStringLiteral("measure");
    const ToolRun run = runTool(
        QStringList{command, "--port", "/dev/does-not-exist", "--db", store()} + options, 10000);
    QCOMPARE(run.exitCode, 64);
    QVERIFY2(run.err.contains(named.toUtf8()), run.err.constData());
    QVERIFY2(!run.err.contains("Connecting"), run.err.constData());
    QVERIFY(run.out.isEmpty());
    const QList<QByteArray> lines = run.err.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith("iec1000: "), lines[0].constData());
    QCOMPARE(lines[1], "Try 'iec1000 " + command.toUtf8() + " --help'.");
}

void TestCommandLineEndToEnd::commandHelp_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("comOptions");
    QTest::addColumn<QString>("says");
    QTest::newRow("measure") << "measure" << true << "";
    QTest::newRow("observe") << "observe" << true << "";
    QTest::newRow("evaluate") << "evaluate" << false << "";
    QTest::newRow("history") << "history" << false
                             << "Lists the stored measurements and timed observations";
    QTest::newRow("report") << "report" << false << "";
}

void TestCommandLineEndToEnd::commandHelp()
{
    QFETCH(QString, command);
    QFETCH(bool, comOptions);
    QFETCH(QString, says);
    const ToolRun run = runTool({command, "--help"}, 10000);
    QVERIFY2(run.out.contains(says.toUtf8()), run.out.constData());
    QCOMPARE(run.exitCode, 0);
    const QByteArray usage = "Usage: iec1000 " + command.toUtf8() + " [options]";
    QVERIFY2(run.out.startsWith(usage), run.out.constData());
    QCOMPARE(run.out.contains("--com1 <device>"), comOptions);
}

void TestCommandLineEndToEnd::toolHelpAndUnknownCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("help")
        << QStringList{"--help"} << 0
        << "Commands (each takes --help):\n"
           "  measure   log on, take one measurement, log off, record and print it\n"
           "  observe   log on, measure back to back for a duration, judge and record the "
           "timed observation\n"
        << "";
    QTest::newRow("mesure") << QStringList{"mesure", "--port", "1", "--class", "A"} << 64 << ""
                            << "iec1000: unknown command 'mesure'; did you mean 'measure'?\n"
                               "Try 'iec1000 --help'.\n";
    QTest::newRow("hist after an option")
        << QStringList{"--demo", "hist"} << 64 << ""
        << "iec1000: unknown command 'hist'; did you mean 'history'?\nTry 'iec1000 --help'.\n";
    QTest::newRow("store before the command")
        << QStringList{"--db", "/nonexistent/records.sqlite", "history"} << 4 << ""
        << "iec1000: there are no records yet; measure and observe will keep them in "
           "/nonexistent/records.sqlite.\n";
    QTest::newRow("pot") << QStringList{"measure", "-pot", "1", "--class", "A"} << 64 << ""
                         << "iec1000: unknown option '-pot'; did you mean '--port'?\n"
                            "Try 'iec1000 measure --help'.\n";
    QTest::newRow("dmeo") << QStringList{"--dmeo"} << 64 << ""
                          << "iec1000: unknown option '--dmeo'; did you mean '--demo'?\n"
                             "Try 'iec1000 --help'.\n";
    QTest::newRow("scenario without demo")
        << QStringList{"--scenario", "fail"} << 64 << ""
        << "iec1000: --scenario chooses how the simulated analyzer behaves and needs --demo.\n"
           "Try 'iec1000 --help'.\n";
    QTest::newRow("far from any")
        << QStringList{"calibrate"} << 64 << ""
        << "iec1000: unknown command 'calibrate'; the commands are "
           "measure, observe, analyze, evaluate, history, report, serve and ports.\n"
           "Try 'iec1000 --help'.\n";
}

// Without a display: the answer comes before any window would.
void TestCommandLineEndToEnd::toolHelpAndUnknownCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const ToolRun run = runTool(arguments, 10000);
    QTEST(run.exitCode, "exitCode");
    QVERIFY2(run.out.contains(out.toUtf8()), run.out.constData());
    QCOMPARE(QString::fromUtf8(run.err), err);
}

void TestCommandLineEndToEnd::noDisplayNoCommand_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("err");
    QTest::newRow("none") << ""
                          << "iec1000: no display: set DISPLAY, or use a command such as "
                             "'iec1000 measure'; see --help\n";
    // No X server listens on display 4711.
    QTest::newRow("not-answering")
        << ":4711"
        << "iec1000: no display: the display \":4711\" does not answer; set DISPLAY, or use a "
           "command such as 'iec1000 measure'; see --help\n";
}

void TestCommandLineEndToEnd::noDisplayNoCommand()
{
    QFETCH(QString, display);
    QProcessEnvironment environment = headless();
    environment.insert(QStringLiteral("DISPLAY"), display);
    const ToolRun run = runTool({}, 10000, environment);
    QCOMPARE(run.exitCode, 64);
    QTEST(QString::fromUtf8(run.err), "err");
}

// Standard error on a terminal: the waits count down on one line, cleared
// before the next step.
void TestCommandLineEndToEnd::countdownOnATerminal()
{
    Simulator sim;
    START_SIM(sim, QStringLiteral("pass"));
    PtyPair terminal;
    QVERIFY2(terminal.error().isEmpty(), qPrintable(terminal.error()));
    QProcess tool;
    tool.setStandardErrorFile(terminal.slavePath());
    startTool(tool, measureArguments(sim.devicePath(), QStringLiteral("A")));
    QByteArray shown;
    while (!tool.waitForFinished(100))
        shown += terminal.read(0);
    shown += terminal.read(200);
    QCOMPARE(tool.exitCode(), 0);

    const QByteArray cleared =
        '\r' + QByteArray(QByteArray("Triggered: 5 s left").size(), ' ') + '\r';
    for (const QByteArray& part :
         {QByteArray("Triggered\n\rTriggered: 5 s left\rTriggered: 4 s left"),
          QByteArray("\rTriggered: 1 s left") + cleared + "Waiting for the analyzer\n",
          QByteArray("Retrieving results....\n\rRetrieving results: 3 s left")})
        QVERIFY2(shown.contains(part), shown.constData());
}

void TestCommandLineEndToEnd::interruptStopsTheCycle_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP); // the terminal closed, the SSH session dropped
}

void TestCommandLineEndToEnd::interruptStopsTheCycle()
{
    QFETCH(int, signal);
    Simulator sim;
    START_SIM(sim, QStringLiteral("pass"));
    QProcess tool;
    startTool(tool, measureArguments(sim.devicePath(), QStringLiteral("A")));
    QVERIFY(sim.waitForLog(
        [](const QList<SimLogEntry>& log) {
            return std::any_of(log.begin(), log.end(), [](const SimLogEntry& entry) {
                return entry.direction == "RX" && entry.bytes == "*TRG\r\n";
            });
        },
        10000));

    ::kill(pid_t(tool.processId()), signal);
    QVERIFY2(tool.waitForFinished(5000), "ended within 5 s of the signal");
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 2);
    QVERIFY(tool.readAllStandardError().contains("Stopped"));
    QTest::qWait(200);
    const QList<QByteArray> received = sim.received();
    QVERIFY(!received.isEmpty());
    QCOMPARE(received.last(), QByteArray("*RST\r\n"));
    QVERIFY(!received.contains(":FRD?\r\n"));
    const QJsonArray records =
        QJsonDocument::fromJson(runTool({"history", "--format", "json", "--db", store()}).out)
            .array();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first()[QStringLiteral("verdict")].toString(), QStringLiteral("Stopped"));
}

// `iec1000 measure ... | head -1`: the reader is gone before the result is
// printed.
void TestCommandLineEndToEnd::closedStandardOutputKeepsTheVerdict()
{
    Simulator sim;
    START_SIM(sim, QStringLiteral("fail"));
    int pipe[2];
    QCOMPARE(::pipe(pipe), 0);
    ::close(pipe[0]);
    const QString report = m_dir.filePath(QStringLiteral("closed.json"));
    QProcess tool;
    tool.setChildProcessModifier([out = pipe[1]] { ::dup2(out, STDOUT_FILENO); });
    startTool(tool, measureArguments(sim.devicePath(), QStringLiteral("B")) +
                        QStringList{QStringLiteral("--report"), report});
    ::close(pipe[1]);
    QVERIFY(tool.waitForFinished(40000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1);
    QFile written(report);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(jsonObject(written.readAll()).value("verdict").toString(), QStringLiteral("Fail"));
    const ToolRun listed = runTool({"history", "--format", "json", "--db", store()});
    QCOMPARE(QJsonDocument::fromJson(listed.out).array().size(), 1);
}

// Class A as measured, and the same reply under Class B.
void TestCommandLineEndToEnd::evaluateJudgesASavedReplyAsMeasureDid()
{
    Simulator sim;
    START_SIM(sim, QStringLiteral("fail"));
    const ToolRun measured = runTool(measureArguments(sim.devicePath(), QStringLiteral("A")));
    QCOMPARE(measured.exitCode, 1);
    const QByteArray reply = replySent(sim);
    const QString saved = m_dir.filePath(QStringLiteral("reply.txt"));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reply);
    file.close();

    const ToolRun evaluated = runTool({"evaluate", "--class", "A", "--format", "json", saved});
    QCOMPARE(evaluated.exitCode, 1);
    const QJsonObject live = jsonObject(measured.out);
    const QJsonObject again = jsonObject(evaluated.out);
    for (const char* key : {"verdict", "class", "fields_found", "harmonics", "reply"})
        QCOMPARE(again.value(QLatin1String(key)), live.value(QLatin1String(key)));
    // A saved reply has no time of its own.
    QVERIFY(again.value(QStringLiteral("measured_at")).isNull());

    const ToolRun classB = runTool({"evaluate", "--class", "B", "--format", "json", saved});
    const QJsonObject underB = jsonObject(classB.out);
    QCOMPARE(underB.value(QStringLiteral("class")).toString(), QStringLiteral("B"));
    QCOMPARE(jsonJudgement(underB), productJudgement(reply, ProductClass::B, QString()));
    QVERIFY(jsonJudgement(underB) != jsonJudgement(live));

    // The 550 W product typed as 450 W: said on standard error and in the
    // text; the limits stay those of 450 W. Under a guard band the verdict
    // says so.
    const ToolRun typed450 =
        runTool({"evaluate", "--class", "D", "--power", "450", "--guard-band", "10", saved});
    QCOMPARE(typed450.exitCode, 1);
    const QByteArray line = "The measured power 550 W is 22 % above the typed 450 W: the lab will "
                            "judge by the measured power\n";
    QVERIFY2(typed450.err.contains(line), typed450.err.constData());
    QVERIFY2(typed450.out.contains(line), typed450.out.constData());
    QVERIFY2(QString::fromUtf8(typed450.out)
                 .contains(QRegularExpression("\n +3 +3500 +1530mA +1377mA +228\\.8 +fail\n")),
             typed450.out.constData());
    QVERIFY(typed450.out.endsWith("Verdict: Fail (10 % guard band)\n"));
    QVERIFY2(!typed450.out.contains("Measured at"), typed450.out.constData());
    const ToolRun typed500 = runTool({"evaluate", "--class", "D", "--power", "500", saved});
    QVERIFY2(!typed500.err.contains("the lab will judge"), typed500.err.constData());

    // "head -c 200" of the reply: its last field was cut.
    QByteArray cutReply = reply.left(200);
    if (cutReply.endsWith(','))
        cutReply.chop(2);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(cutReply);
    file.close();
    const ToolRun cut = runTool({"evaluate", "--class", "A", "--format", "json", saved});
    QCOMPARE(cut.exitCode, 2);
    const QJsonObject cutJson = jsonObject(cut.out);
    QVERIFY2(cutJson.value(QStringLiteral("problem")).toString().contains("it was cut"),
             cut.out.constData());
    const int found = cutJson.value(QStringLiteral("fields_found")).toInt();
    const QJsonArray harmonics = cutJson.value(QStringLiteral("harmonics")).toArray();
    const QJsonObject lastFound = harmonics.at(found - kFirstHarmonicField).toObject();
    QVERIFY(lastFound.value(QStringLiteral("current_ma")).isNull());
    QVERIFY(harmonics.last().toObject().value(QStringLiteral("state")).isNull());
}

// A record measured under a 10 % guard band is judged again under it unless
// --guard-band names another.
void TestCommandLineEndToEnd::evaluateRecordKeepsItsGuardBand()
{
    Simulator sim;
    START_SIM(sim, QStringLiteral("pass"));
    const ToolRun measured = runTool(measureArguments(sim.devicePath(), QStringLiteral("A")) +
                                     QStringList{"--guard-band", "10"});
    QVERIFY2(measured.exitCode == 0, measured.err.constData());
    const QString id = QString::number(jsonObject(measured.out).value("record_id").toInteger());
    const QStringList evaluate{"evaluate", "--record", id,     "--class", "A",
                               "--format", "json",     "--db", store()};
    const ToolRun kept = runTool(evaluate);
    QCOMPARE(jsonObject(kept.out).value("guard_band_pct").toDouble(), 10.0);
    const ToolRun none = runTool(evaluate + QStringList{"--guard-band", "0"});
    QCOMPARE(jsonObject(none.out).value("guard_band_pct").toDouble(), 0.0);
}

void TestCommandLineEndToEnd::historyAndReportOfAMeasurement()
{
    Simulator sim;
    START_SIM(sim, QStringLiteral("fail"));
    const QString product = QStringLiteral("Kettle K2\n\x1b[31m%6");
    const ToolRun measured =
        runTool(measureArguments(sim.devicePath(), QStringLiteral("C")) +
                QStringList{"--product", product, "--serial", "SN 7", "--lab", "EMC lab 2"});
    QCOMPARE(measured.exitCode, 1);
    const QJsonObject printed = jsonObject(measured.out);
    QCOMPARE(printed.value(QStringLiteral("product")).toString(), product);

    const ToolRun listed = runTool({"history", "--format", "json", "--db", store()});
    QCOMPARE(listed.exitCode, 0);
    const QJsonArray records = QJsonDocument::fromJson(listed.out).array();
    QCOMPARE(records.size(), 1);
    const QJsonObject record = records.first().toObject();
    QCOMPARE(record.value(QStringLiteral("class")).toString(), QStringLiteral("C"));
    QCOMPARE(record.value(QStringLiteral("verdict")).toString(), QStringLiteral("Fail"));
    QCOMPARE(record.value(QStringLiteral("port")).toString(), sim.devicePath());
    QCOMPARE(record.value(QStringLiteral("product")).toString(), product);

    // The text listing: one line a record, the product as stored, escaped.
    const ToolRun table = runTool({"history", "--db", store()});
    QCOMPARE(table.exitCode, 0);
    const QList<QByteArray> lines = table.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[1].contains("Kettle K2\\n\\x1b[31m%6  ") && lines[1].contains("SN 7"),
             lines[1].constData());
    QCOMPARE(printed.value(QStringLiteral("record_id")), record.value(QStringLiteral("id")));
    const QString id = QString::number(record.value(QStringLiteral("id")).toInteger());

    const ToolRun none = runTool({"history", "--filter", "Toaster", "--db", store()});
    QCOMPARE(none.exitCode, 0);
    QCOMPARE(none.out, "No records match \"Toaster\".\n");

    const ToolRun csv = runTool({"history", "--format", "csv", "--db", store()});
    QCOMPARE(csv.exitCode, 0);
    QVERIFY2(csv.out.startsWith("id,measured_at,class,power,verdict,product,serial,operator,"
                                "port,kind,simulated,edition\r\n" +
                                id.toUtf8() + ","),
             csv.out.constData());

    // Without an extension, a PDF.
    const QString pdf = m_dir.filePath(QStringLiteral("x.pdf"));
    const ToolRun reported =
        runTool({"report", id, "--output", m_dir.filePath(QStringLiteral("x")), "--db", store(),
                 "--instrument", "Zento PA-1", "--conditions", "23 °C"});
    QVERIFY2(reported.exitCode == 0, reported.err.constData());
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY2(text.waitForFinished(10000) && text.exitCode() == 0, "pdftotext reads the report");
    const QByteArray content = text.readAllStandardOutput();
    QVERIFY2(content.contains("Fail") && content.contains("Kettle K2"), content.constData());
    for (const char* field : {"EMC lab 2", "Zento PA-1", "23 °C"})
        QVERIFY2(content.contains(field), field);
}

void TestCommandLineEndToEnd::portsListsTheComDevice()
{
    Simulator sim;
    START_SIM(sim, QStringLiteral("pass"));
    const ToolRun run = runTool({"ports", "--format", "json", "--com1", sim.devicePath()});
    QCOMPARE(run.exitCode, 0);
    QJsonObject entry;
    for (const QJsonValue& port : QJsonDocument::fromJson(run.out).array())
        if (port[QStringLiteral("device")].toString() == sim.devicePath())
            entry = port.toObject();
    QVERIFY2(!entry.isEmpty(), run.out.constData());
    QCOMPARE(entry.value(QStringLiteral("com_options")).toArray(),
             QJsonArray{QStringLiteral("Com 1")});
    QVERIFY(entry.value(QStringLiteral("present")).toBool());
}

// A store that cannot be written: exit 4 before the port is opened, in one
// line of the tool's own (no Qt warning).
void TestCommandLineEndToEnd::unusableStoreEndsMeasureBeforeAnythingIsSent()
{
    Simulator sim;
    START_SIM(sim, QStringLiteral("fail"));
    QStringList arguments = measureArguments(sim.devicePath(), QStringLiteral("B"));
    // A file where its folder would be made.
    QFile blocker(m_dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    arguments.last() = m_dir.filePath(QStringLiteral("file/records.sqlite"));
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, 4);
    QVERIFY(run.out.isEmpty());
    const QList<QByteArray> lines = run.err.trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("iec1000: the record store ") &&
                 lines[0].contains(" could not be opened: "),
             run.err.constData());
    QTest::qWait(200);
    QCOMPARE(sim.received(), QList<QByteArray>());
}

void TestCommandLineEndToEnd::damagedObservationSaysWhatIsDamaged_data()
{
    QTest::addColumn<QStringList>("command"); // %1: the record's id, %2: a folder
    QTest::newRow("report") << QStringList{"report", "%1", "--output", "%2/o.csv"};
    QTest::newRow("evaluate") << QStringList{"evaluate", "--record", "%1", "--class", "A"};
}

// A stored observation with a damaged sample: the message says so, not that
// the record is not a measurement.
void TestCommandLineEndToEnd::damagedObservationSaysWhatIsDamaged()
{
    QFETCH(QStringList, command);
    ObservationRecord observation = newObservationRecord({}, {}, {ProductClass::A, {}}, 30, {});
    CycleResult cycle;
    cycle.reply.line = QString::fromLatin1(kPassingReply);
    observation.result.samples = {observedSample(0, judgeAgain(cycle, ClassChoice{ProductClass::A, {}}))};
    {
        RecordStore records;
        QVERIFY(records.open(store()).succeeded());
        QVERIFY(records.beginObservation(observation).succeeded());
        QVERIFY(records.finishObservation(observation).succeeded());
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "damage");
        db.setDatabaseName(store());
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec("UPDATE observation_samples SET verdict = 'Pazz'"));
        db.close();
    }
    QSqlDatabase::removeDatabase("damage");
    for (QString& argument : command)
        argument.replace("%1", QString::number(observation.id)).replace("%2", m_dir.path());
    const ToolRun run = runTool(command + QStringList{"--db", store()});
    QCOMPARE(run.exitCode, 4);
    QCOMPARE(run.err, "iec1000: the record store " + store().toUtf8() +
                          " could not be read: sample 1 of observation " +
                          QByteArray::number(observation.id) +
                          " holds an unknown verdict \"Pazz\"\n");
}

// Other users may see a password in the store's name: said once, however
// often the store is opened.
void TestCommandLineEndToEnd::passwordInTheStoreNameWarnsOnce()
{
    const ToolRun run =
        runTool({"history", "--db", "postgresql://lab:Sesame99@127.0.0.1:1/records"});
    QCOMPARE(run.exitCode, 4);
    QCOMPARE(run.err.count("warning: the record store's URL holds a password, which other users "
                           "of this machine can see; give it in PGPASSWORD or ~/.pgpass instead"),
             1);
    QVERIFY2(!run.err.contains("Sesame99"), run.err.constData());
}

// A reading command creates no store.
void TestCommandLineEndToEnd::historyOfAMissingStore()
{
    const QString missing = m_dir.filePath(QStringLiteral("none.sqlite"));
    const ToolRun run = runTool({"history", "--db", missing});
    QCOMPARE(run.exitCode, 4);
    QCOMPARE(run.err, "iec1000: there are no records yet; measure and observe will keep them in " +
                          missing.toUtf8() + ".\n");
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QFile::exists(missing));
}

// The port does not exist: a tool that tried to open it would say so.
void TestCommandLineEndToEnd::missingReportFolderEndsMeasureBeforeAnythingIsSent()
{
    const QString report = m_dir.filePath(QStringLiteral("none/x.pdf"));
    const ToolRun run = runTool({"measure", "--port", "/dev/does-not-exist", "--class", "A",
                                 "--report", report, "--db", store()},
                                10000);
    QCOMPARE(run.exitCode, 4);
    QCOMPARE(run.err, "iec1000: the report " + report.toUtf8() +
                          " could not be written: the folder " +
                          m_dir.filePath(QStringLiteral("none")).toUtf8() +
                          " does not exist; nothing was sent.\n");
}

// SQLite writes on into a store file removed while it is open: no record is
// claimed.
void TestCommandLineEndToEnd::storeRemovedDuringMeasureKeepsNoRecord()
{
    Simulator sim;
    START_SIM(sim, QStringLiteral("pass"));
    QProcess tool;
    startTool(tool, measureArguments(sim.devicePath(), QStringLiteral("A")));
    tool.setReadChannel(QProcess::StandardError);
    QByteArray err;
    while (!err.contains("Triggered") && tool.waitForReadyRead(20000))
        err += tool.readAllStandardError();
    QVERIFY2(QFile::remove(store()), err.constData());
    QVERIFY(tool.waitForFinished(30000));
    err += tool.readAllStandardError();
    QCOMPARE(tool.exitCode(), 0);
    const QByteArray problem = "the record store " + store().toUtf8() +
                               " was removed or replaced during the measurement, so nothing was "
                               "kept there";
    QVERIFY2(err.contains("iec1000: warning: the measurement was not recorded: " + problem + "\n"),
             err.constData());
    const QJsonObject printed = jsonObject(tool.readAllStandardOutput());
    QVERIFY(printed.value(QStringLiteral("record_id")).isNull());
    QCOMPARE(printed.value(QStringLiteral("record_problem")).toString().toUtf8(), problem);
}

// One sample of four at 140 % of the 3rd harmonic's limit fails its single
// cycle; the observation passes, is recorded sample by sample, is listed as
// an observation and is judged again from the store.
void TestCommandLineEndToEnd::observeAMomentaryExcursion()
{
    Simulator sim;
    START_SIM(sim, QStringLiteral("excursion-140"));
    const ToolRun observed = runTool({"observe", "--port", sim.devicePath(), "--class", "A",
                                      "--duration", "30", "--format", "json", "--db", store()},
                                     70000);
    QVERIFY2(observed.exitCode == 0, observed.err.constData());
    const QJsonObject json = jsonObject(observed.out);
    for (const char* key :
         {"verdict", "class", "power", "duration_s", "elapsed_s", "samples", "samples_not_judged",
          "sample_interval_s", "rules", "harmonics", "pohc", "measured_at", "record_id"})
        QVERIFY2(json.contains(QLatin1String(key)), key);
    QCOMPARE(json.value("verdict").toString(), QStringLiteral("Pass"));
    QVERIFY(json.value("samples").toInt() >= 4);
    QCOMPARE(json["harmonics"][1]["maximum_pct"].toDouble(), 140.0);
    QVERIFY2(observed.err.startsWith("Connecting to " + sim.devicePath().toUtf8() + "\n"),
             observed.err.constData());
    QVERIFY2(observed.err.contains("Sample 2: Fail;"), observed.err.constData());
    QCOMPARE(sim.received().last(), QByteArray("*RST\r\n"));

    const QJsonArray listed =
        QJsonDocument::fromJson(runTool({"history", "--format", "json", "--db", store()}).out)
            .array();
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0]["kind"].toString(), QStringLiteral("observation"));
    QCOMPARE(listed[0]["id"], json.value("record_id"));

    const QString id = QString::number(json.value("record_id").toInteger());
    const ToolRun again =
        runTool({"evaluate", "--record", id, "--class", "A", "--format", "json", "--db", store()});
    QCOMPARE(again.exitCode, 0);
    const QJsonObject judged = jsonObject(again.out);
    for (const char* key : {"verdict", "samples", "harmonics", "pohc"})
        QCOMPARE(judged.value(QLatin1String(key)), json.value(QLatin1String(key)));

    // Its report from the store, as for a measurement.
    const QString csv = m_dir.filePath(QStringLiteral("observation.csv"));
    const ToolRun reported = runTool({"report", id, "--output", csv, "--db", store()});
    QVERIFY2(reported.exitCode == 0, reported.err.constData());
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("verdict,"));

    // Every sample, one row each: the excursion in the second.
    const ToolRun samples =
        runTool({"report", id, "--samples", "--format", "csv", "--db", store()});
    QVERIFY2(samples.exitCode == 0, samples.err.constData());
    const QList<QByteArray> rows = samples.out.split('\n');
    QVERIFY(rows[0].startsWith("sample,start_s,measured_at,state,volts,"));
    QCOMPARE(rows.size() - 2,
             json.value("samples").toInt() + json.value("samples_not_judged").toInt());
    QVERIFY2(rows[2].startsWith("2,") && rows[2].contains(",Fail,"), rows[2].constData());
}

// The 75 W lamp observed as Class D typed at 90 W: the typed power is not
// within 10 % of the 75 W measured, so the observation judges by 75 W as the
// lab does (the 3rd: 3.4 mA/W, 255 mA). Judged again from the store at a
// typed 80 W, within 10 % of it, the typed power stands.
void TestCommandLineEndToEnd::observeClassDByTheMeasuredPower()
{
    Simulator sim;
    START_SIM(sim, QStringLiteral("pass"));
    const ToolRun observed =
        runTool({"observe", "--port", sim.devicePath(), "--class", "D", "--power", "90",
                 "--duration", "30", "--format", "json", "--db", store()},
                70000);
    QVERIFY2(observed.exitCode == 0, observed.err.constData());
    const QJsonObject json = jsonObject(observed.out);
    QCOMPARE(json.value("verdict").toString(), QStringLiteral("Pass"));
    QCOMPARE(json.value("power_basis").toString(), QStringLiteral("measured"));
    QCOMPARE(json.value("basis_w").toDouble(), 75.0);
    QCOMPARE(json.value("highest_power_w").toDouble(), 75.0);
    QCOMPARE(json.value("power_differs").toBool(), true);
    QCOMPARE(json["harmonics"][1]["limit_ma"].toDouble(), 255.0);

    const QString id = QString::number(json.value("record_id").toInteger());
    const ToolRun again = runTool({"evaluate", "--record", id, "--class", "D", "--power", "80",
                                   "--format", "json", "--db", store()});
    QCOMPARE(again.exitCode, 0);
    const QJsonObject typed = jsonObject(again.out);
    QCOMPARE(typed.value("power_basis").toString(), QStringLiteral("typed"));
    QCOMPARE(typed.value("basis_w").toDouble(), 80.0);
    QCOMPARE(typed["harmonics"][1]["limit_ma"].toDouble(), 272.0);
}

// A product typed at 90 W draws 75 W with a 3rd of 280 mA: 1995 passes it at
// the typed power and names the lab's failing verdict beside (exit 1); 2018
// judges it at the measured power.
void TestCommandLineEndToEnd::measureClassDAtTheLabsBasis()
{
    Simulator sim;
    START_SIM(sim, QStringLiteral("class-d-basis"));
    const QStringList measure{"measure", "--port", sim.devicePath(), "--class", "D", "--power",
                              "90", "--format", "json", "--db", store()};
    const ToolRun old = runTool(measure);
    QCOMPARE(old.exitCode, 1);
    const QJsonObject typed = jsonObject(old.out);
    QCOMPARE(typed.value("verdict").toString(), QStringLiteral("Pass"));
    QCOMPARE(typed.value("edition").toString(), QStringLiteral("1995"));
    QCOMPARE(typed["lab_basis"]["verdict"].toString(), QStringLiteral("Fail"));
    QCOMPARE(typed["lab_basis"]["power_basis"].toString(), QStringLiteral("measured"));
    QCOMPARE(typed["lab_basis"]["basis_w"].toDouble(), 75.0);

    const ToolRun lab = runTool(measure + QStringList{"--edition", "2018"});
    QCOMPARE(lab.exitCode, 1);
    const QJsonObject measured = jsonObject(lab.out);
    QCOMPARE(measured.value("verdict").toString(), QStringLiteral("Fail"));
    QCOMPARE(measured.value("edition").toString(), QStringLiteral("2018"));
    QCOMPARE(measured.value("power_basis").toString(), QStringLiteral("measured"));
    QCOMPARE(measured.value("basis_w").toDouble(), 75.0);
    QVERIFY(!measured.contains("lab_basis"));

    // The history lists both, with their editions.
    const ToolRun listed = runTool({"history", "--format", "json", "--db", store()});
    const QJsonArray records = QJsonDocument::fromJson(listed.out).array();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[1]["verdict"].toString(), QStringLiteral("Pass (lab: Fail)"));
    QCOMPARE(records[1]["edition"].toString(), QStringLiteral("1995"));
    QCOMPARE(records[0]["verdict"].toString(), QStringLiteral("Fail"));
    QCOMPARE(records[0]["edition"].toString(), QStringLiteral("2018"));

    // The record keeps its edition: judged again without --edition, 2018.
    const QString id = QString::number(measured.value("record_id").toInteger());
    const ToolRun again = runTool({"evaluate", "--record", id, "--class", "D", "--power", "90",
                                   "--format", "json", "--db", store()});
    QCOMPARE(again.exitCode, 1);
    QCOMPARE(jsonObject(again.out).value("edition").toString(), QStringLiteral("2018"));
}

// analyze: a recording that passes exits 0 with its windows in JSON; a file
// that cannot be judged exits 65 naming it.
void TestCommandLineEndToEnd::analyzeExitCodes()
{
    const QString csv = m_dir.filePath("recording.csv");
    {
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 1 s at 10 kHz: 230 V, 1 A at 50 Hz with a 3rd of 0.5 A.
        QByteArray text = "Time,Voltage,Current\n";
        for (int n = 0; n < 10000; ++n) {
            const double t = n / 10000.0;
            const double w = 2 * M_PI * 50 * t;
            text += QByteArray::number(t, 'f', 6) + ',' +
                    QByteArray::number(230 * M_SQRT2 * std::sin(w), 'f', 4) + ',' +
                    QByteArray::number(M_SQRT2 * (std::sin(w) + 0.5 * std::sin(3 * w)), 'f', 5) +
                    '\n';
        }
        file.write(text);
    }
    const QString pdf = m_dir.filePath(QStringLiteral("recording.pdf"));
    const ToolRun judged = runTool({"analyze", "--class", "A", "--format", "json", "--db", store(),
                                    "--product", "Lamp", "--report", pdf, csv});
    QVERIFY2(judged.exitCode == 0, judged.err.constData());
    QFile pdfFile(pdf);
    QVERIFY(pdfFile.open(QIODevice::ReadOnly) && pdfFile.read(5) == "%PDF-");
    const QJsonObject json = jsonObject(judged.out);
    QCOMPARE(json.value("verdict").toString(), QStringLiteral("Pass"));
    QCOMPARE(json.value("source").toString(), QStringLiteral("recording"));
    QVERIFY(json.value("windows").toInt() >= 4);
    QVERIFY(qAbs(json["harmonics"][1]["average_ma"].toDouble() - 500) < 2);

    // Kept as a record of kind waveform, read back by every command.
    const QString id = QString::number(json.value("record_id").toInteger());
    QVERIFY(id.toInt() > 0);
    const ToolRun listed = runTool({"history", "--db", store()});
    QVERIFY2(listed.out.contains("waveform") && listed.out.contains("Lamp"), listed.out.constData());
    const QString reportFile = m_dir.filePath(QStringLiteral("recording.json"));
    QCOMPARE(runTool({"report", id, "--db", store(), "--output", reportFile}).exitCode, 0);
    QFile reportText(reportFile);
    QVERIFY(reportText.open(QIODevice::ReadOnly));
    const QJsonObject report = jsonObject(reportText.readAll());
    QCOMPARE(report.value("file")["sha256"], json.value("file")["sha256"]);
    QCOMPARE(report.value("harmonics")[1]["maximum_ma"], json.value("harmonics")[1]["maximum_ma"]);
    const ToolRun samples = runTool({"report", id, "--db", store(), "--samples", "--format", "csv"});
    QCOMPARE(samples.out.count('\n'), json.value("windows").toInt() + 1);
    // Under Class C (3rd 30 % of the 1 A fundamental) the same windows fail.
    const ToolRun again = runTool(
        {"evaluate", "--db", store(), "--record", id, "--class", "C", "--format", "json"});
    QCOMPARE(again.exitCode, 1);
    QCOMPARE(jsonObject(again.out).value("verdict").toString(), QStringLiteral("Fail"));

    const ToolRun missing =
        runTool({"analyze", "--class", "A", m_dir.filePath("missing.wav")});
    QCOMPARE(missing.exitCode, 65);
    QVERIFY2(missing.err.contains("missing.wav"), missing.err.constData());
}

// One sample's fundamental reads a tenth of the others: Class C stays on the
// median, names the sample, and one in four that far off gives no verdict.
void TestCommandLineEndToEnd::observeClassCWithAGlitchInTheFundamental()
{
    Simulator sim;
    START_SIM(sim, QStringLiteral("fundamental-glitch"));
    const ToolRun observed = runTool({"observe", "--port", sim.devicePath(), "--class", "C",
                                      "--duration", "30", "--format", "json", "--db", store()},
                                     70000);
    QCOMPARE(observed.exitCode, 2);
    const QJsonObject json = jsonObject(observed.out);
    QCOMPARE(json.value("verdict").toString(), QStringLiteral("Incomplete observation"));
    QVERIFY(json.value("samples").toInt() >= 4);
    // A steady sample's fundamental (4.5 A, varying by 2 %), never the glitch's.
    QVERIFY(qAbs(json.value("fundamental_a").toDouble() - 4.5) < 0.1);
    QCOMPARE(json.value("fundamental_varies").toBool(), true);
    QCOMPARE(json.value("fundamental_varying_samples").toArray(), QJsonArray{2});
    QVERIFY2(json.value("problem").toString().contains("not steady"),
             qPrintable(json.value("problem").toString()));
}

QTEST_GUILESS_MAIN(TestCommandLineEndToEnd)
#include "tst_cli_e2e.moc"
