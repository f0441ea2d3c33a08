#include "app/export_action.h"
#include "support/diary_window.h"
#include "dialogs/period_selection_dialog.h"
#include "support/fake_prompts.h"
#include "support/files.h"
#include "support/pdf_files.h"
#include "support/raw_db.h"
#include "support/widgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Notes what the target file holds at the moment the user is told.
class WatchingPrompts : public FakePrompts
{
public:
    QString watched;
    QByteArray bytes_when_told;

    void message(QWidget* parent, Icon icon, const QString& title, const QString& text) override
    {
        bytes_when_told = QFile::exists(watched) ? file_bytes(watched) : QByteArray();
        FakePrompts::message(parent, icon, title, text);
    }
};

std::function<int(QDialog&)> choose_period(const QString& mode)
{
    return [mode](QDialog& dialog) {
        auto& chooser = static_cast<PeriodSelectionDialog&>(dialog);
        if (mode == QLatin1String("date"))
            chooser.r_date->setChecked(true);
        else if (mode == QLatin1String("month"))
            chooser.r_month->setChecked(true);
        else if (mode == QLatin1String("year"))
            chooser.r_year->setChecked(true);
        else
            chooser.r_all->setChecked(true);
        chooser.on_accept();
        return chooser.result();
    };
}

} // namespace

class TestExportAction : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<DiaryWindow> app;
    WatchingPrompts* prompts = nullptr;

    void open_app()
    {
        app = std::make_unique<DiaryWindow>(dir->filePath(QStringLiteral("diary.db")));
        app->navigate_to(app->current_user(), QDate(2026, 3, 14));
    }

    // A diary with one user, the given observers, and a note on each date.
    void prepare(const QString& user, const QStringList& observers, const QStringList& dates)
    {
        open_app();
        const qint64 id = *app->diary().add_user(user);
        for (const QString& observer : observers)
            app->diary().add_observer(observer);
        for (const QString& date : dates) {
            QVERIFY(app->diary().save_note(id, date, observers.value(0), QStringLiteral("좋았다"), {}, {}, {}, {},
                                      std::nullopt));
        }
        app->load_lists();
        app->navigate_to(app->current_user(), QDate(2026, 3, 14));
    }

private slots:
    void initTestCase() { use_program_fonts(); }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        auto watching = std::make_unique<WatchingPrompts>();
        prompts = watching.get();
        Prompts::install(std::move(watching));
    }

    void cleanup()
    {
        set_export_progress_observer({});
        app.reset();
        Prompts::install(nullptr);
        dir.reset();
    }

    void noUserAsksForOne()
    {
        open_app();
        app->export_pdf();
        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages[0].icon, Prompts::Icon::Warning);
        QCOMPARE(prompts->messages[0].title, QStringLiteral("알림"));
        QCOMPARE(prompts->messages[0].text, QStringLiteral("사용자를 먼저 선택해주세요."));
        QVERIFY(prompts->asked_titles.isEmpty());
    }

    void userIdZeroCountsAsNone()
    {
        { DatabaseManager make(dir->filePath(QStringLiteral("diary.db"))); }
        {
            RawDb raw(dir->filePath(QStringLiteral("diary.db")));
            QVERIFY(raw.exec("INSERT INTO users (id, name) VALUES (0, '영')"));
            QVERIFY(raw.exec("INSERT INTO notes (user_id, date, observer_name, emotion_text, growth_text, "
                             "learning_text, mood_low, mood_high) VALUES (0, '2026-03-14', '', '', '', '', '', '')"));
        }
        open_app();
        QCOMPARE(app->current_user(), std::optional<qint64>(0));
        prompts->on_dialog = choose_period(QStringLiteral("all"));
        app->export_pdf();
        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages[0].text, QStringLiteral("사용자를 먼저 선택해주세요."));
        QVERIFY(prompts->asked_titles.isEmpty());
    }

    void cancelledPeriodChoiceEndsSilently()
    {
        prepare(QStringLiteral("민지"), {QStringLiteral("엄마")}, {QStringLiteral("2026-03-14")});
        app->export_pdf();
        QCOMPARE(prompts->asked_titles, QStringList{QStringLiteral("PDF 내보내기 설정")});
        QVERIFY(prompts->messages.isEmpty());
    }

    void periodWithoutNotesSaysSo()
    {
        prepare(QStringLiteral("민지"), {QStringLiteral("엄마")}, {QStringLiteral("2026-02-14")});
        prompts->on_dialog = choose_period(QStringLiteral("month"));
        app->export_pdf();
        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages[0].icon, Prompts::Icon::Warning);
        QCOMPARE(prompts->messages[0].title, QStringLiteral("알림"));
        QCOMPARE(prompts->messages[0].text, QStringLiteral("선택하신 기간에 저장된 기록이 없습니다."));
        QVERIFY(!prompts->asked_titles.contains(QStringLiteral("PDF 저장")));
    }

    void defaultFileNameByMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("observers");
        QTest::addColumn<QString>("expected");
        const QStringList mum{QStringLiteral("엄마")};
        QTest::newRow("date") << "date" << "민지" << mum << "2026-03-14_민지_엄마_도란일기.pdf";
        QTest::newRow("month, two digits") << "month" << "민지" << mum << "2026_03_민지_엄마_도란일기.pdf";
        QTest::newRow("year") << "year" << "민지" << mum << "2026년전체_민지_엄마_도란일기.pdf";
        QTest::newRow("all") << "all" << "민지" << mum << "민지_엄마_전체기록_도란일기.pdf";
        QTest::newRow("no observer") << "month" << "민지" << QStringList{} << "2026_03_민지__도란일기.pdf";
        QTest::newRow("names with refused characters")
            << "date" << "../민/지\\" << QStringList{"엄마:아빠*?\"<>|"}
            << "2026-03-14_.._민_지__엄마_아빠_______도란일기.pdf";
    }
    void defaultFileNameByMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, user);
        QFETCH(QStringList, observers);
        QFETCH(QString, expected);
        prepare(user, observers, {QStringLiteral("2026-03-14")});
        prompts->on_dialog = choose_period(mode);
        app->export_pdf();
        QCOMPARE(prompts->asked_titles,
                 (QStringList{QStringLiteral("PDF 내보내기 설정"), QStringLiteral("PDF 저장")}));
        QCOMPARE(QFileInfo(prompts->last_save_dir).fileName(), expected);
        // Cancelling the save dialog ends the export without a word.
        QVERIFY(prompts->messages.isEmpty());
        QCOMPARE(entries(dir->path()), QStringList{QStringLiteral("diary.db")});
    }

    void completeFileBeforeSuccessIsTold()
    {
        prepare(QStringLiteral("민지"), {QStringLiteral("엄마")},
                {QStringLiteral("2026-03-14"), QStringLiteral("2026-03-02")});
        const QString path = dir->filePath(QStringLiteral("보고서.pdf"));
        prompts->watched = path;
        prompts->on_dialog = choose_period(QStringLiteral("month"));
        prompts->save_answers.enqueue(path);
        bool progress_shown = false;
        set_export_progress_observer([&](QProgressDialog&) { progress_shown = true; });
        app->export_pdf();

        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages[0].icon, Prompts::Icon::Information);
        QCOMPARE(prompts->messages[0].title, QStringLiteral("완료"));
        QCOMPARE(prompts->messages[0].text,
                 QStringLiteral("총 2개의 기록을 PDF로 저장했습니다!\n(경로: %1)").arg(path));
        QVERIFY(prompts->bytes_when_told.trimmed().endsWith("%%EOF"));
        QCOMPARE(pdf_page_count(prompts->bytes_when_told), 2);
        QVERIFY(!progress_shown);
    }

    void unwritableTargetIsAnError()
    {
        prepare(QStringLiteral("민지"), {QStringLiteral("엄마")}, {QStringLiteral("2026-03-14")});
        const QString path = dir->filePath(QStringLiteral("없는 폴더/보고서.pdf"));
        prompts->on_dialog = choose_period(QStringLiteral("date"));
        prompts->save_answers.enqueue(path);
        app->export_pdf();

        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages[0].icon, Prompts::Icon::Critical);
        QCOMPARE(prompts->messages[0].title, QStringLiteral("오류"));
        QVERIFY(prompts->messages[0].text.startsWith(QStringLiteral("PDF 저장 중 오류 발생: ")));
        QVERIFY(prompts->messages[0].text.contains(path));
        QCOMPARE(entries(dir->path()), QStringList{QStringLiteral("diary.db")});
    }

    void longExportShowsProgressAndCanBeCancelled_data()
    {
        QTest::addColumn<int>("cancel_at_step");   // 0: never
        QTest::newRow("to the end") << 0;
        QTest::newRow("cancelled on the second page") << 2;
    }
    void longExportShowsProgressAndCanBeCancelled()
    {
        QFETCH(int, cancel_at_step);
        QStringList dates;
        for (int day = 1; day <= 7; ++day)
            dates << QStringLiteral("2026-03-%1").arg(day, 2, 10, QLatin1Char('0'));
        prepare(QStringLiteral("민지"), {QStringLiteral("엄마")}, dates);
        const QString path = dir->filePath(QStringLiteral("보고서.pdf"));
        write_file(path, "the earlier export");
        prompts->on_dialog = choose_period(QStringLiteral("month"));
        prompts->save_answers.enqueue(path);

        QStringList labels;
        int steps = 0;
        set_export_progress_observer([&](QProgressDialog& dialog) {
            ++steps;
            QVERIFY(dialog.isVisible());
            QVERIFY(dialog.isModal());
            QCOMPARE(dialog.maximum(), 7);
            labels << dialog.labelText();
            if (steps == cancel_at_step)
                dialog.cancel();
        });
        app->export_pdf();
        QVERIFY(app->findChild<QProgressDialog*>() == nullptr);

        if (cancel_at_step == 0) {
            QCOMPARE(steps, 8);
            QVERIFY(labels.first().contains(QStringLiteral("0 / 7")));
            QVERIFY(labels.last().contains(QStringLiteral("7 / 7")));
            QCOMPARE(prompts->messages.size(), 1);
            QCOMPARE(prompts->messages[0].title, QStringLiteral("완료"));
            QCOMPARE(pdf_page_count(file_bytes(path)), 7);
        } else {
            QCOMPARE(steps, cancel_at_step);
            QVERIFY(prompts->messages.isEmpty());
            QCOMPARE(file_bytes(path), QByteArray("the earlier export"));
            QCOMPARE(entries(dir->path()), (QStringList{QStringLiteral("diary.db"), QStringLiteral("보고서.pdf")}));
        }
    }
};

QTEST_MAIN(TestExportAction)
#include "tst_export_action.moc"
