// The "기록 찾기" dialog: the list follows the typing, the scope, and the note
// picked by keyboard or mouse.
#include "dialogs/search_dialog.h"
#include "dialogs/search_results.h"
#include "dialogs/statistics_dialog.h"
#include "dialogs/word_days_dialog.h"
#include "store/database_manager.h"
#include "store/note_search.h"
#include "support/diaries.h"
#include "support/fake_prompts.h"
#include "support/raw_db.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestSearchDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString path;
    // The same notes in a diary without a search index.
    QString unindexed;

    static int rows(const SearchDialog& dialog) { return dialog.result_list()->model()->rowCount(); }

    // Key by key, as typed; Korean letters have no key codes of their own.
    static void type(QWidget* field, const QString& text)
    {
        for (const QChar c : text) {
            if (c == QLatin1Char('\b')) {
                QTest::keyClick(field, Qt::Key_Backspace);
            } else {
                QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    }

private slots:
    void initTestCase()
    {
        path = dir.filePath(QStringLiteral("dialog.db"));
        unindexed = dir.filePath(QStringLiteral("unindexed.db"));
        write_notes(unindexed);
        write_notes(path);
        DatabaseManager db(path);
        NoteSearch(db).build_search_index();
    }

    // The notes of every diary of this test.
    static void write_notes(const QString& path)
    {
        DatabaseManager db(path);
        db.add_user(FIXTURE_USER);
        db.add_user(QStringLiteral("바다"));
        const auto save = [&](qint64 user, const QString& date, const QString& emotion) {
            QVERIFY(save_over(db, user, date, FIXTURE_OBSERVER, emotion, QString(), QString(), NO_MOODS, NO_MOODS,
                                 std::nullopt));
        };
        save(1, QStringLiteral("2024-03-01"), QStringLiteral("놀이터에서 친구와 놀았다"));
        save(2, QStringLiteral("2024-03-05"), QStringLiteral("놀이터 미끄럼틀"));
        // More than one page of results for one word.
        for (int day = 0; day < 100; ++day)
            save(1, QDate(2020, 1, 1).addDays(day).toString(QStringLiteral("yyyy-MM-dd")),
                 QStringLiteral("매일 쓰는 일기 %1").arg(day));
    }

    // The list follows the typing after a short pause, newest first, with
    // the date as the list shows it; the scope narrows it to one user.
    void listFollowsTypingAndScope()
    {
        DatabaseManager db(path);
        NoteSearch search(db);
        SearchDialog dialog(search, 1, FIXTURE_USER);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("기록 찾기"));
        QVERIFY(dialog.selected_user_button()->isChecked());
        dialog.all_users_button()->click();

        type(dialog.search_field(), QStringLiteral("놀이터"));
        QCOMPARE(rows(dialog), 0); // not yet: typing has not paused
        QTRY_COMPARE(rows(dialog), 2);
        const auto* model = qobject_cast<const SearchResultsModel*>(dialog.result_list()->model());
        QCOMPARE(shown_date(model->result(0).date), QStringLiteral("2024년 03월 05일"));
        QCOMPARE(model->result(0).user_name, QStringLiteral("바다"));
        QCOMPARE(model->result(1).observer, FIXTURE_OBSERVER);
        QCOMPARE(dialog.status_label()->text(), QStringLiteral("2개의 기록을 찾았어요."));

        dialog.selected_user_button()->click();
        QCOMPARE(rows(dialog), 1);
        QCOMPARE(model->result(0).date, QStringLiteral("2024-03-01"));
    }

    // Nothing typed shows nothing and says nothing; a word not found says so.
    // The window reads ahead what its first search needs once it is shown;
    // a note written after that, here or by another program, is found all
    // the same, in its place among the others.
    void noteWrittenAfterTheWindowOpenedIsFound_data()
    {
        QTest::addColumn<bool>("by_another_program");
        QTest::newRow("saved here") << false;
        QTest::newRow("written by another program") << true;
    }

    void noteWrittenAfterTheWindowOpenedIsFound()
    {
        QFETCH(bool, by_another_program);
        const QString copy = dir.filePath(QStringLiteral("written-meanwhile-%1.db").arg(int(by_another_program)));
        QFile::remove(copy);
        QVERIFY(QFile::copy(path, copy));
        DatabaseManager db(copy);
        NoteSearch search(db);
        SearchDialog dialog(search, std::nullopt, QString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(50);

        if (by_another_program) {
            QVERIFY(RawDb(copy).exec("INSERT INTO notes (user_id, date, emotion_text) "
                                     "VALUES (2, '2024-03-03', '놀이터 그네')"));
        } else {
            QVERIFY(save_over(db, 2, QStringLiteral("2024-03-03"), FIXTURE_OBSERVER, QStringLiteral("놀이터 그네"),
                              QString(), QString(), NO_MOODS, NO_MOODS, std::nullopt));
        }
        dialog.search_field()->setText(QStringLiteral("놀이터"));
        dialog.run_search();
        const auto* model = qobject_cast<const SearchResultsModel*>(dialog.result_list()->model());
        QCOMPARE(rows(dialog), 3);
        QStringList dates;
        for (int row = 0; row < rows(dialog); ++row)
            dates << model->result(row).date;
        QCOMPARE(dates, (QStringList{"2024-03-05", "2024-03-03", "2024-03-01"}));
    }

    void emptyAndUnmatchedQueries_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("status");
        QTest::newRow("spaces") << "   " << "";
        QTest::newRow("typed and erased") << "놀이\b\b" << "";
        QTest::newRow("no match") << "없는낱말" << "찾는 기록이 없어요.";
    }

    void emptyAndUnmatchedQueries()
    {
        QFETCH(QString, typed);
        QFETCH(QString, status);
        DatabaseManager db(path);
        NoteSearch search(db);
        SearchDialog dialog(search, 1, FIXTURE_USER);
        dialog.show();
        type(dialog.search_field(), typed);
        QTest::keyClick(dialog.search_field(), Qt::Key_Return);
        QCOMPARE(rows(dialog), 0);
        QCOMPARE(dialog.status_label()->text(), status);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.chosen());
    }

    // Enter in the field searches and moves to the first result; Enter there
    // closes the dialog with that note chosen.
    void enterChoosesTheResult()
    {
        DatabaseManager db(path);
        NoteSearch search(db);
        SearchDialog dialog(search, 2, QStringLiteral("바다"));
        QSignalSpy chosen(&dialog, &SearchDialog::note_chosen);
        dialog.show();
        dialog.search_field()->setText(QStringLiteral("놀이터"));
        QTest::keyClick(dialog.search_field(), Qt::Key_Return);
        QCOMPARE(rows(dialog), 1);
        QCOMPARE(dialog.focusWidget(), dialog.result_list());
        QTest::keyClick(dialog.result_list(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.chosen());
        QCOMPARE(dialog.chosen()->user_id, 2);
        QCOMPARE(dialog.chosen()->date, QStringLiteral("2024-03-05"));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().at(1).toString(), QStringLiteral("2024-03-05"));
    }

    void doubleClickChoosesTheResult()
    {
        DatabaseManager db(path);
        NoteSearch search(db);
        SearchDialog dialog(search, std::nullopt, QString());
        dialog.show();
        QVERIFY(!dialog.selected_user_button()->isEnabled());
        QVERIFY(dialog.all_users_button()->isChecked());
        dialog.search_field()->setText(QStringLiteral("놀이터"));
        dialog.run_search();
        QListView* list = dialog.result_list();
        const QRect second = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosen()->user_id, 1);
        QCOMPARE(dialog.chosen()->date, QStringLiteral("2024-03-01"));
    }

    // A word found on many days shows a page at first and more as the list
    // scrolls; the newest come first and the count is of all of them.
    void manyResultsArriveAsTheListScrolls()
    {
        DatabaseManager db(path);
        NoteSearch search(db);
        SearchDialog dialog(search, 1, FIXTURE_USER);
        dialog.show();
        dialog.search_field()->setText(QStringLiteral("일기"));
        dialog.run_search();
        QCOMPARE(dialog.status_label()->text(), QStringLiteral("100개의 기록을 찾았어요."));
        const int first_page = rows(dialog);
        QVERIFY(first_page > 0 && first_page < 100);
        const auto* model = qobject_cast<const SearchResultsModel*>(dialog.result_list()->model());
        QCOMPARE(model->result(0).date, QStringLiteral("2020-04-09"));
        for (int i = 0; i < 10 && rows(dialog) < 100; ++i) {
            dialog.result_list()->scrollToBottom();
            QCoreApplication::processEvents();
        }
        QCOMPARE(rows(dialog), 100);
        QCOMPARE(model->result(99).date, QStringLiteral("2020-01-01"));
    }

    // A long text pasted into the field goes in as its first hundred letters,
    // at once, and the dialog says so; so does a letter typed beyond them.
    // With the index and without it (a scan would be refused outright with
    // more than a thousand words).
    void longPasteIsCutAndSaid_data()
    {
        QTest::addColumn<bool>("indexed");
        QTest::newRow("index") << true;
        QTest::newRow("scan") << false;
    }
    void longPasteIsCutAndSaid()
    {
        QFETCH(bool, indexed);
        DatabaseManager db(indexed ? path : unindexed);
        NoteSearch search(db);
        QCOMPARE(search.index_in_use(), indexed);
        SearchDialog dialog(search, 1, FIXTURE_USER);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const QString pasted = QStringLiteral("놀이터 친구 ").repeated(2'000);
        QGuiApplication::clipboard()->setText(pasted);

        // The window's events go on being handled while the text goes in.
        QElapsedTimer since_tick;
        qint64 longest_wait = 0;
        QTimer ticks;
        connect(&ticks, &QTimer::timeout, [&] {
            longest_wait = std::max(longest_wait, since_tick.restart());
        });
        since_tick.start();
        ticks.start(10);
        QTest::keyClick(dialog.search_field(), Qt::Key_V, Qt::ControlModifier);
        const QString said = QStringLiteral("낱말이 길어 앞의 100자만 넣었어요. ");
        QTRY_COMPARE(dialog.status_label()->text(), said + QStringLiteral("1개의 기록을 찾았어요."));
        ticks.stop();
        QVERIFY2(longest_wait < 2'000, qPrintable(QStringLiteral("%1 ms without events").arg(longest_wait)));
        QCOMPARE(dialog.search_field()->text(), pasted.left(100));
        QCOMPARE(rows(dialog), 1);

        type(dialog.search_field(), QStringLiteral("놀"));
        QCOMPARE(dialog.search_field()->text(), pasted.left(100));
        dialog.run_search();
        QCOMPARE(dialog.status_label()->text(), said + QStringLiteral("1개의 기록을 찾았어요."));
        type(dialog.search_field(), QStringLiteral("\b"));
        dialog.run_search();
        QCOMPARE(dialog.status_label()->text(), QStringLiteral("1개의 기록을 찾았어요."));
    }

    // A word's row in the statistics lists the days it was chosen; the day
    // picked there is the statistics dialog's answer. By mouse and by keyboard.
    void wordRowListsItsDays_data()
    {
        QTest::addColumn<bool>("by_keyboard");
        QTest::newRow("click") << false;
        QTest::newRow("Enter") << true;
    }

    void wordRowListsItsDays()
    {
        QFETCH(bool, by_keyboard);
        FakePrompts* fake = FakePrompts::install();
        StatisticsDialog dialog(QStringLiteral("제목"), {{QStringLiteral("슬픈"), 2}}, {{QStringLiteral("기쁜"), 1}});
        QStringList asked_words;
        dialog.set_word_days([&](const QString& word) {
            asked_words << word;
            return QStringList{QStringLiteral("2024-03-01"), QStringLiteral("2024-03-09")};
        });
        QStringList listed;
        fake->on_dialog = [&](QDialog& d) {
            auto& days = dynamic_cast<WordDaysDialog&>(d);
            for (int i = 0; i < days.day_list()->count(); ++i)
                listed << days.day_list()->item(i)->text();
            days.day_list()->setCurrentRow(1);
            QTest::keyClick(days.day_list(), Qt::Key_Return);
            return days.result();
        };
        QSignalSpy chosen(&dialog, &StatisticsDialog::date_chosen);
        dialog.show();
        QWidget* row = dialog.findChildren<QGroupBox*>().first()->findChildren<QLabel*>().first()->parentWidget();
        if (by_keyboard) {
            row->setFocus();
            QTest::keyClick(row, Qt::Key_Return);
        } else {
            QTest::mouseClick(row, Qt::LeftButton);
        }
        QCOMPARE(asked_words, QStringList{QStringLiteral("슬픈")});
        QCOMPARE(listed, (QStringList{QStringLiteral("2024년 03월 01일"), QStringLiteral("2024년 03월 09일")}));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosen_date(), std::optional<QString>(QStringLiteral("2024-03-09")));
        QCOMPARE(chosen.size(), 1);
        Prompts::install(nullptr);
    }

    // Closing the list of days leaves the statistics open, nothing chosen;
    // without a source of days a row is only a row.
    void wordRowWithoutChoice()
    {
        FakePrompts* fake = FakePrompts::install();
        StatisticsDialog plain(QStringLiteral("제목"), {{QStringLiteral("슬픈"), 2}}, {});
        plain.show();
        QWidget* row = plain.findChildren<QGroupBox*>().first()->findChildren<QLabel*>().first()->parentWidget();
        QCOMPARE(row->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(row, Qt::LeftButton);
        QVERIFY(fake->asked_titles.isEmpty());

        plain.set_word_days([](const QString&) { return QStringList{QStringLiteral("2024-03-01")}; });
        QTest::mouseClick(row, Qt::LeftButton); // the fake closes the list of days
        QCOMPARE(fake->asked_titles, QStringList{QStringLiteral("감정 단어를 고른 날")});
        QVERIFY(plain.isVisible());
        QVERIFY(!plain.chosen_date());
        Prompts::install(nullptr);
    }
};

QTEST_MAIN(TestSearchDialog)
#include "tst_search_dialog.moc"
