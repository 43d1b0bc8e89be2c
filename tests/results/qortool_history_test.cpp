// qortool run --db records the demo board's runs in a SQLite database, and
// qortool history reads them back, filtered, as a table, CSV or JSON, and
// as first-pass yield.

#include "qortoolruns.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using qv::testing::History;
using qv::testing::Occurrences;
using qv::testing::Qortool;
using qv::testing::ToolRun;

class QortoolHistory : public qv::testing::DemoBoardCopy
{
protected:
    QString Db() const { return dir.filePath("results.sqlite"); }
    QString SpoolRoot() const { return dir.filePath("spool"); }
    ToolRun Run(const QStringList &more)
    {
        return Qortool(QStringList{"run", demo, "--quiet", "--spool", SpoolRoot()} + more);
    }
};

TEST_F(QortoolHistory, ARunIsRecordedWithItsBoardOperatorFileAndWrongWords)
{
    const ToolRun run = Run({"--test", "1", "--board", Board(qv::testing::kStuckBoard), "--db",
                             Db(), "--serial", "4711", "--operator", "Иванов"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(run.err, "");

    const QJsonArray runs = History(Db());
    ASSERT_EQ(runs.size(), 1);
    const QJsonObject record = runs[0].toObject();
    EXPECT_GT(record["id"].toInteger(), 0);
    EXPECT_EQ(record["serial"].toString(), "4711");
    EXPECT_EQ(record["operator"].toString(), "Иванов");
    EXPECT_FALSE(record["host"].toString().isEmpty());
    EXPECT_TRUE(record["file"].toString().endsWith("DEMO.QOR"));
    QFile file(demo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(record["sha256"].toString(),
              QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    EXPECT_LE(record["started"].toString(), record["ended"].toString());
    EXPECT_EQ(record["unit"].toObject()["address"].toString(), "sim:" + dir.filePath("board1.ini"));
    EXPECT_EQ(record["verdict"].toObject()["kind"].toString(), "errors");
    EXPECT_EQ(record["verdict"].toObject()["text"].toString(), "Тест завершен с ошибками");
    EXPECT_EQ(record["pass"].toInt(), 0);

    const QJsonObject test = record["tests"].toArray()[0].toObject();
    EXPECT_EQ(test["number"].toInt(), 1);
    EXPECT_EQ(test["name"].toString(), "Шина данных");
    EXPECT_EQ(test["verdict"].toString(), "errors");
    EXPECT_EQ(test["errors"].toInt(), 2);
    const QJsonArray words = test["wrongWords"].toArray();
    ASSERT_EQ(words.size(), 2);
    EXPECT_EQ(words[0].toObject()["word"].toInt(), 1);
    EXPECT_EQ(words[0].toObject()["cycle"].toInt(), 2);
    EXPECT_EQ(words[0].toObject()["reference"].toInt(), 170);
    EXPECT_EQ(words[0].toObject()["read"].toInt(), 171);
    EXPECT_FALSE(test["contacts"].toArray().isEmpty());

    // The same run in the console's table and in CSV.
    const ToolRun table = Qortool({"history", "--db", Db()});
    EXPECT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("4711"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("ошибки"), std::string::npos) << table.out;
    const ToolRun csv = Qortool({"history", "--db", Db(), "--format", "csv"});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(Occurrences(csv.out, "\r\n"), 2u) << csv.out;
    EXPECT_NE(csv.out.find("Иванов"), std::string::npos);
    // Filters that leave it out.
    EXPECT_EQ(History(Db(), {"--verdict", "passed"}).size(), 0);
    EXPECT_EQ(History(Db(), {"--serial", "4712"}).size(), 0);
    EXPECT_EQ(History(Db(), {"--until", "2000-01-01"}).size(), 0);
    EXPECT_EQ(History(Db(), {"--file", "DEMO.QOR", "--serial", "4711"}).size(), 1);
}

TEST_F(QortoolHistory, AContinuousRunIsRecordedPassByPass)
{
    const ToolRun run = Run({"--test", "1", "--continuous", "--passes", "5", "--board",
                             Board(qv::testing::kFastBoard), "--db", Db()});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const QJsonArray runs = History(Db());
    ASSERT_EQ(runs.size(), 5);
    const QString session = runs[0].toObject()["session"].toString();
    for (int i = 0; i < 5; ++i) {
        const QJsonObject record = runs[i].toObject();
        EXPECT_EQ(record["pass"].toInt(), 5 - i);
        EXPECT_EQ(record["session"].toString(), session);
        EXPECT_TRUE(record["mode"].toObject()["continuous"].toBool());
        EXPECT_EQ(record["verdict"].toObject()["kind"].toString(), "passed");
        EXPECT_EQ(record["operator"].toString().isEmpty(), false); // the system's user
    }
}

TEST_F(QortoolHistory, YieldCountsEachBoardsFirstRunPerDayFileAndTest)
{
    const QString stuck = Board(qv::testing::kStuckBoard);
    const QString good = Board(qv::testing::kFastBoard);
    ASSERT_EQ(Run({"--board", stuck, "--db", Db(), "--serial", "A"}).exitCode, 1);
    ASSERT_EQ(Run({"--board", good, "--db", Db(), "--serial", "A"}).exitCode, 0);
    ASSERT_EQ(Run({"--board", good, "--db", Db(), "--serial", "B"}).exitCode, 0);

    const ToolRun byFile =
        Qortool({"history", "--db", Db(), "--yield", "--by", "file", "--format", "csv"});
    EXPECT_EQ(byFile.exitCode, 0) << byFile.err;
    EXPECT_NE(byFile.out.find("DEMO.QOR,,2,1,50.0\r\n"), std::string::npos) << byFile.out;
    const ToolRun byTest = Qortool({"history", "--db", Db(), "--yield", "--by", "test"});
    EXPECT_EQ(byTest.exitCode, 0) << byTest.err;
    EXPECT_NE(byTest.out.find("DEMO.QOR: тест 1"), std::string::npos) << byTest.out;
    EXPECT_NE(byTest.out.find("50.0"), std::string::npos) << byTest.out;
    const ToolRun byDay = Qortool({"history", "--db", Db(), "--yield", "--format", "json"});
    EXPECT_EQ(byDay.exitCode, 0) << byDay.err;
    const QJsonArray days = QJsonDocument::fromJson(QByteArray::fromStdString(byDay.out)).array();
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0].toObject()["runs"].toInt(), 2);
    EXPECT_EQ(days[0].toObject()["passed"].toInt(), 1);
}

TEST_F(QortoolHistory, ArgumentsThatCannotBeMetAreRefusedWithTheReason)
{
    const auto refused = [](const QStringList &arguments, const std::string &reason) {
        const ToolRun run = Qortool(arguments);
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    };
    refused({"history", "--db", Db(), "--since", "01.12.2026"}, "ГГГГ-ММ-ДД");
    refused({"history", "--db", Db(), "--verdict", "good"}, "--verdict");
    refused({"history", "--db", Db(), "--by", "day"}, "--by только вместе с --yield");
    refused({"history", "--db", Db(), "--yield", "--by", "week"}, "--by");
    refused({"history", "--db", "postgresql://u:secret@host/db"}, "пароль");
    refused({"run", demo, "--serial", "1"}, "--serial только вместе с --db");
}

TEST_F(QortoolHistory, ARefusingDatabaseLetsTheRunGoOnSaysSoOnceAndGetsTheRunsLater)
{
    // The database's folder is a file: it cannot be opened.
    const std::string blocked = dir.filePath("blocked").toStdString();
    std::ofstream(blocked) << "x";
    const QString db = QString::fromStdString(blocked + "/results.sqlite");
    const ToolRun out = Run(
        {"--continuous", "--passes", "4", "--board", Board(qv::testing::kFastBoard), "--db", db});
    EXPECT_EQ(out.exitCode, 0) << out.out << out.err;
    EXPECT_EQ(Occurrences(out.err, qv::testing::kOutageText), 1u) << out.err;
    EXPECT_NE(out.out.find("Тест завершен успешно"), std::string::npos) << out.out;

    std::filesystem::remove(blocked);
    std::filesystem::create_directories(blocked);
    const ToolRun back = Run({"--board", Board(qv::testing::kFastBoard), "--db", db});
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(back.err, "");
    const QJsonArray runs = History(db);
    ASSERT_EQ(runs.size(), 5);
    // The waiting passes went in first, in their order.
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(runs[i].toObject()["pass"].toInt(), 5 - i);
    EXPECT_EQ(runs[0].toObject()["pass"].toInt(), 0);
}

TEST_F(QortoolHistory, AFaultyBoardIsRecordedWithTheDiagnosisOfItsRunAndOfEachFailingPass)
{
    // One run: the record names the fault exactly as the run's report does.
    const QString report = dir.filePath("report.json");
    const ToolRun run =
        Run({"--test", "1", "--board", Board("[Board]\nTactTime=0\nBridgedAnd=1-2\n"), "--db", Db(),
             "--report", report});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const QJsonArray runs = History(Db());
    ASSERT_EQ(runs.size(), 1);
    const QJsonObject test = runs[0].toObject()["tests"].toArray()[0].toObject();
    const QJsonArray diagnosis = test["diagnosis"].toArray();
    ASSERT_EQ(diagnosis.size(), 1) << QJsonDocument(test).toJson().toStdString();
    EXPECT_EQ(diagnosis[0].toObject()["kind"].toString(), "bridge-and");
    EXPECT_EQ(diagnosis[0].toObject()["contacts"].toArray(), (QJsonArray{1, 2}));
    EXPECT_EQ(diagnosis[0].toObject()["explains"].toInt(), 4);
    EXPECT_EQ(test["unexplained"].toInt(-1), 0);
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject reported = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(reported["diagnosis"].toArray(), diagnosis);

    // A board that fails every third pass: each failing pass carries its
    // own diagnosis, a clean pass none.
    const QString db = dir.filePath("passes.sqlite");
    const ToolRun passes =
        Run({"--test", "1", "--continuous", "--passes", "6", "--keep-going", "--board",
             Board("[Board]\nTactTime=0\nStuckHigh=7\nFaultEvery=3\n"), "--db", db});
    EXPECT_EQ(passes.exitCode, 1) << passes.out << passes.err;
    const QJsonArray recorded = History(db);
    ASSERT_EQ(recorded.size(), 6);
    for (const QJsonValue &value : recorded) {
        const QJsonObject record = value.toObject();
        const int pass = record["pass"].toInt();
        const QJsonObject tested = record["tests"].toArray()[0].toObject();
        SCOPED_TRACE(pass);
        if (pass % 3 != 0) {
            EXPECT_EQ(record["verdict"].toObject()["kind"].toString(), "passed");
            EXPECT_TRUE(tested["diagnosis"].isNull());
            EXPECT_TRUE(tested["unexplained"].isNull());
            continue;
        }
        EXPECT_EQ(record["verdict"].toObject()["kind"].toString(), "errors");
        const QJsonArray found = tested["diagnosis"].toArray();
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].toObject()["kind"].toString(), "stuck-high");
        EXPECT_EQ(found[0].toObject()["contacts"].toArray(), QJsonArray{7});
        EXPECT_EQ(found[0].toObject()["passes"].toArray(), QJsonArray{pass});
        EXPECT_EQ(tested["unexplained"].toInt(-1), 0);
    }
}

TEST_F(QortoolHistory, ABoardFailingTheSameWayEveryPassKeepsItsFailureOnceAndListsItPerPass)
{
    const ToolRun run = Run({"--test", "1", "--continuous", "--passes", "5", "--keep-going",
                             "--board", Board(qv::testing::kStuckBoard), "--db", Db()});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const QJsonArray runs = History(Db());
    ASSERT_EQ(runs.size(), 5);
    const QJsonObject last = runs[0].toObject()["tests"].toArray()[0].toObject();
    const QJsonArray words = last["wrongWords"].toArray();
    ASSERT_FALSE(words.isEmpty());
    ASSERT_FALSE(last["contacts"].toArray().isEmpty());
    for (const QJsonValue &value : runs) {
        const QJsonObject record = value.toObject();
        const QJsonObject test = record["tests"].toArray()[0].toObject();
        SCOPED_TRACE(record["pass"].toInt());
        EXPECT_EQ(test["wrongWords"].toArray(), words);
        EXPECT_EQ(test["contacts"].toArray(), last["contacts"].toArray());
        const QJsonArray diagnosis = test["diagnosis"].toArray();
        ASSERT_FALSE(diagnosis.isEmpty());
        EXPECT_EQ(diagnosis[0].toObject()["passes"].toArray(), QJsonArray{record["pass"]});
    }
    // One stored failure for all five passes.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "look");
    db.setDatabaseName(Db());
    ASSERT_TRUE(db.open());
    const auto count = [&db](const char *sql) {
        QSqlQuery query(db);
        return query.exec(QString::fromLatin1(sql)) && query.next() ? query.value(0).toInt() : -1;
    };
    EXPECT_EQ(count("SELECT COUNT(*) FROM failures"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM failure_words"), words.size());
    EXPECT_EQ(count("SELECT COUNT(*) FROM wrong_words"), 5 * words.size());
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("look");
}

} // namespace
