#include "store/database_manager.h"
#include "support/diaries.h"
#include "report/colour_text_device.h"
#include "report/pdf_exporter.h"
#include "report/pdf_report_widget.h"
#include "report/period_names.h"
#include "report/report_photo.h"
#include "report/summary_page.h"
#include "support/files.h"
#include "support/images.h"
#include "support/pdf_files.h"
#include "support/raw_db.h"
#include "support/widgets.h"
#include "uikit/mood_charts.h"

#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

// Makes every file write beyond `bytes` fail, as a full disk does, for as
// long as it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

double channel_mean_diff(const QImage& a, const QImage& b, const QRect& r)
{
    qint64 sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    }
    return double(sum) / (3.0 * r.width() * r.height());
}

// How far apart the average colours of a region are, per channel: blind to a
// shift by a pixel, not to a missing emoji or a wrong colour.
double region_colour_diff(const QImage& a, const QImage& b, const QRect& r)
{
    qint64 sum[2][3] = {};
    const QImage* images[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = images[i]->pixel(x, y);
                sum[i][0] += qRed(p);
                sum[i][1] += qGreen(p);
                sum[i][2] += qBlue(p);
            }
        }
    }
    const double n = double(r.width()) * r.height();
    double worst = 0;
    for (int c = 0; c < 3; ++c)
        worst = qMax(worst, qAbs(sum[0][c] - sum[1][c]) / n);
    return worst;
}

// The emoji of the group titles and mood headings are the page's only yellow.
int yellow_pixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 220 && qGreen(p) > 160 && qBlue(p) < 90)
                ++count;
        }
    }
    return count;
}

struct EmbeddedImage
{
    QSize size;
    bool jpeg = false;
};

QList<EmbeddedImage> embedded_images(const QByteArray& pdf)
{
    static const QRegularExpression image(
        QStringLiteral("/Subtype\\s*/Image\\s*/Width\\s+(\\d+)\\s*/Height\\s+(\\d+)([^>]*)>>"));
    QList<EmbeddedImage> images;
    auto it = image.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const auto m = it.next();
        images.append({QSize(m.captured(1).toInt(), m.captured(2).toInt()),
                       m.captured(3).contains(QStringLiteral("/DCTDecode"))});
    }
    return images;
}

QList<QSize> embedded_image_sizes(const QByteArray& pdf)
{
    QList<QSize> sizes;
    for (const EmbeddedImage& image : embedded_images(pdf))
        sizes << image.size;
    return sizes;
}

// The note of the exports in each locale: every kind of punctuation that a
// Korean font may draw from outside its character map.
const QString REPORT_NOTE = QStringLiteral("보고서용 기록. 정말 (아주) 좋았다: 끝! 100%, \"따옴표\" [괄호] ~ 물결?");
const QString REPORT_GROWTH = QStringLiteral("e! 1%, Read 10 pages; then sleep.");
const QString REPORT_LEARNING = QStringLiteral("(괄호) 안의 말, '작은따옴표' — 그리고 …");

} // namespace

class TestPdfExporter : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<DatabaseManager> db;
    std::unique_ptr<PDFReportWidget> page;
    qint64 user = 0;

    void save(const QString& date, const std::optional<QByteArray>& photo = std::nullopt,
              qint64 owner = 0)
    {
        QVERIFY(save_over(*db, owner ? owner : user, date, QStringLiteral("엄마"),
                              QStringLiteral("놀이터에서 놀았다 😀"), QStringLiteral("일찍 자기"),
                              QStringLiteral("덧셈"), {QStringLiteral("슬픈")}, {QStringLiteral("기쁜")}, photo));
    }

    // The export of the period around 14 March 2026 for 민지, as the
    // period chooser names it.
    PdfExport exporter(const QString& mode) const
    {
        return PdfExport(*db, user, Period::from_mode(mode, QDate(2026, 3, 14)), QStringLiteral("민지"));
    }

    QString target(const QString& file = QStringLiteral("out.pdf")) const { return dir->filePath(file); }

private slots:
    void initTestCase() { use_program_fonts(); }

    // The period in the document title and the suggested file name, for each
    // kind around dates where the calendar turns and years below 1000 or at
    // the last four-digit one.
    void periodNamesOfThePdf_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("reference");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("file");
        const int day = int(Period::Kind::Date);
        const int month = int(Period::Kind::Month);
        const int year = int(Period::Kind::Year);
        QTest::newRow("leap day") << day << QDate(2024, 2, 29) << "2024년 2월 29일"
                                  << "2024-02-29_민지_엄마_도란일기.pdf";
        QTest::newRow("day below year 1000") << day << QDate(999, 3, 5) << "999년 3월 5일"
                                             << "0999-03-05_민지_엄마_도란일기.pdf";
        QTest::newRow("leap february from its last day")
            << month << QDate(2024, 2, 29) << "2024년 2월" << "2024_02_민지_엄마_도란일기.pdf";
        QTest::newRow("thirty days from the 30th")
            << month << QDate(2023, 11, 30) << "2023년 11월" << "2023_11_민지_엄마_도란일기.pdf";
        QTest::newRow("december from new year's eve")
            << month << QDate(2023, 12, 31) << "2023년 12월" << "2023_12_민지_엄마_도란일기.pdf";
        QTest::newRow("january from new year's day")
            << month << QDate(2024, 1, 1) << "2024년 1월" << "2024_01_민지_엄마_도란일기.pdf";
        QTest::newRow("december below year 1000")
            << month << QDate(999, 12, 15) << "999년 12월" << "999_12_민지_엄마_도란일기.pdf";
        QTest::newRow("the last december")
            << month << QDate(9999, 12, 31) << "9999년 12월" << "9999_12_민지_엄마_도란일기.pdf";
        QTest::newRow("year from new year's eve")
            << year << QDate(2023, 12, 31) << "2023년" << "2023년전체_민지_엄마_도란일기.pdf";
        QTest::newRow("leap year from its leap day")
            << year << QDate(2024, 2, 29) << "2024년" << "2024년전체_민지_엄마_도란일기.pdf";
        QTest::newRow("the last year") << year << QDate(9999, 6, 15) << "9999년" << "9999년전체_민지_엄마_도란일기.pdf";
        QTest::newRow("all time") << int(Period::Kind::All) << QDate(2024, 2, 29) << "전체 기록"
                                  << "민지_엄마_전체기록_도란일기.pdf";
    }
    void periodNamesOfThePdf()
    {
        QFETCH(int, kind);
        QFETCH(QDate, reference);
        QFETCH(QString, label);
        QFETCH(QString, file);
        const Period period(Period::Kind(kind), reference);
        QCOMPARE(period_label(period), label);
        QCOMPARE(pdf_file_name(period, "민지", "엄마"), file);
    }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        db = std::make_unique<DatabaseManager>(dir->filePath(QStringLiteral("diary.db")));
        page = std::make_unique<PDFReportWidget>();
        user = *db->add_user(QStringLiteral("민지"));
        const qint64 other = *db->add_user(QStringLiteral("다른 아이"));
        // Saved out of date order on purpose.
        save(QStringLiteral("2026-03-14"));
        save(QStringLiteral("2025-12-31"));
        save(QStringLiteral("2026-03-31"));
        save(QStringLiteral("2026-01-05"));
        save(QStringLiteral("2026-03-02"));
        save(QStringLiteral("2026-03-20"), std::nullopt, other);
    }

    void cleanup()
    {
        page.reset();
        db.reset();
        dir.reset();
    }

    void onePagePerNoteInDateOrder_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("painted");
        QTest::newRow("date") << "date" << QStringList{"2026년 3월 14일 (토)"};
        QTest::newRow("month")
            << "month" << QStringList{"2026년 3월 2일 (월)", "2026년 3월 14일 (토)", "2026년 3월 31일 (화)"};
        QTest::newRow("year") << "year"
                              << QStringList{"2026년 1월 5일 (월)", "2026년 3월 2일 (월)", "2026년 3월 14일 (토)",
                                             "2026년 3월 31일 (화)"};
        QTest::newRow("all") << "all"
                             << QStringList{"2025년 12월 31일 (수)", "2026년 1월 5일 (월)", "2026년 3월 2일 (월)",
                                            "2026년 3월 14일 (토)", "2026년 3월 31일 (화)"};
    }
    void onePagePerNoteInDateOrder()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, painted);
        QStringList seen;
        QList<int> totals;
        const QString path = target();
        const PdfExportResult result = exporter(mode).write(*page, path, [&](int done, int total) {
            // Before each page is painted, the page holds its note.
            if (done < total)
                seen << page->date_label()->text();
            totals << total;
            return true;
        });
        QCOMPARE(result.status, PdfExportResult::Status::Written);
        QCOMPARE(result.pages, painted.size());
        QCOMPARE(seen, painted);
        QCOMPARE(totals, QList<int>(painted.size() + 1, int(painted.size())));
        const QByteArray pdf = file_bytes(path);
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(pdf.trimmed().endsWith("%%EOF"));
        QCOMPARE(pdf_page_count(pdf), painted.size());
        // Each page of the file carries its note's date.
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        for (int i = 0; i < painted.size(); ++i) {
            const QString text = pdf_text(path, i + 1).replace(blanks, QStringLiteral(" "));
            QVERIFY2(text.contains(painted.at(i)), qPrintable(text));
        }
    }

    void documentNamesDiaryUserAndPeriod()
    {
        const QString path = target();
        QCOMPARE(exporter(QStringLiteral("month")).write(*page, path).status, PdfExportResult::Status::Written);
        QCOMPARE(pdf_info(path, QStringLiteral("Title")), QStringLiteral("도란일기 - 민지 - 2026년 3월"));
        QCOMPARE(pdf_info(path, QStringLiteral("Creator")), QStringLiteral("도란일기 v1.0.0"));
        QCOMPARE(pdf_info(path, QStringLiteral("Page size")), QStringLiteral("595 x 842 pts (A4)"));
    }

    void unwritableTargetWritesNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("missing folder") << "없는 폴더/out.pdf";
        QTest::newRow("folder is a file") << "plain.txt/out.pdf";
        QTest::newRow("target is a folder") << "folder";
    }
    void unwritableTargetWritesNothing()
    {
        QFETCH(QString, file);
        write_file(dir->filePath(QStringLiteral("plain.txt")), "just text");
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("folder")));
        const QStringList before = entries(dir->path());

        const QString path = target(file);
        const PdfExportResult result = exporter(QStringLiteral("all")).write(*page, path);
        QCOMPARE(result.status, PdfExportResult::Status::Failed);
        QVERIFY(result.error.contains(path));
        QCOMPARE(entries(dir->path()), before);
        QCOMPARE(file_bytes(dir->filePath(QStringLiteral("plain.txt"))), QByteArray("just text"));
        QVERIFY(entries(dir->filePath(QStringLiteral("folder"))).isEmpty());
    }

    void fullDiskKeepsTheEarlierFile()
    {
        const QString path = target();
        write_file(path, "the earlier export");
        const QStringList before = entries(dir->path());
        PdfExport all = exporter(QStringLiteral("all"));
        PdfExportResult result;
        {
            FileSizeLimit limit(16 * 1024);
            result = all.write(*page, path);
        }
        QCOMPARE(result.status, PdfExportResult::Status::Failed);
        QVERIFY2(result.error.contains(QStringLiteral("끝까지 쓰지 못했습니다")), qPrintable(result.error));
        QCOMPARE(file_bytes(path), QByteArray("the earlier export"));
        QCOMPARE(entries(dir->path()), before);
    }

    void cancelKeepsTheEarlierFile_data()
    {
        QTest::addColumn<int>("cancel_after");
        QTest::addColumn<bool>("summary");
        QTest::newRow("before the first page") << 0 << false;
        QTest::newRow("after the first page") << 1 << false;
        QTest::newRow("after the last page") << 5 << false;
        QTest::newRow("before the summary page") << 0 << true;
        QTest::newRow("after the summary page") << 1 << true;
        QTest::newRow("after the last page, with a summary") << 6 << true;
    }
    void cancelKeepsTheEarlierFile()
    {
        QFETCH(int, cancel_after);
        QFETCH(bool, summary);
        const QString path = target();
        write_file(path, "the earlier export");
        const QStringList before = entries(dir->path());
        PdfExport all(*db, user, Period::from_mode(QStringLiteral("all"), QDate(2026, 3, 14)), QStringLiteral("민지"),
                      summary ? SummaryPage::With : SummaryPage::Without);
        const PdfExportResult result = all.write(*page, path, [&](int done, int) { return done < cancel_after; });
        QCOMPARE(result.status, PdfExportResult::Status::Cancelled);
        QCOMPARE(file_bytes(path), QByteArray("the earlier export"));
        QCOMPARE(entries(dir->path()), before);
    }

    void periodWithoutNotesWritesNothing_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("counted");
        QTest::addColumn<bool>("summary");
        QTest::newRow("a day without a note") << QDate(2026, 3, 15) << 0 << false;
        // Another program may remove the note while the user picks a file.
        QTest::newRow("its note removed after counting") << QDate(2026, 3, 14) << 1 << false;
        // A summary of nothing is no PDF either.
        QTest::newRow("a summary of a day without a note") << QDate(2026, 3, 15) << 0 << true;
        QTest::newRow("a summary of a note removed after counting") << QDate(2026, 3, 14) << 1 << true;
    }
    void periodWithoutNotesWritesNothing()
    {
        QFETCH(QDate, day);
        QFETCH(int, counted);
        QFETCH(bool, summary);
        const QString path = target();
        write_file(path, "the earlier export");
        const QStringList before = entries(dir->path());
        PdfExport one_day(*db, user, Period(Period::Kind::Date, day), QStringLiteral("민지"),
                          summary ? SummaryPage::With : SummaryPage::Without);
        QCOMPARE(one_day.notes(), counted);
        {
            RawDb raw(db->path());
            QVERIFY(raw.run("DELETE FROM notes WHERE user_id = ? AND date = ?", {user, QStringLiteral("2026-03-14")}));
        }
        const PdfExportResult result = one_day.write(*page, path);
        QCOMPARE(result.status, PdfExportResult::Status::NoNotes);
        QCOMPARE(file_bytes(path), QByteArray("the earlier export"));
        QCOMPARE(entries(dir->path()), before);
    }

    void unreadableDateFailsTheExport()
    {
        {
            RawDb raw(db->path());
            QVERIFY(raw.run("INSERT INTO notes (user_id, date, observer_name, emotion_text, growth_text, "
                            "learning_text, mood_low, mood_high, photo_data) VALUES (?, ?, '', '', '', '', '', '', NULL)",
                            {user, QStringLiteral("2026-03-xx")}));
        }
        const QStringList before = entries(dir->path());
        const PdfExportResult result = exporter(QStringLiteral("all")).write(*page, target());
        QCOMPARE(result.status, PdfExportResult::Status::Failed);
        QVERIFY2(result.error.contains(QStringLiteral("2026-03-xx")), qPrintable(result.error));
        QCOMPARE(entries(dir->path()), before);
    }

    void textStaysTextAndPhotoKeepsItsPixels()
    {
        save(QStringLiteral("2026-03-14"), encoded(gradient_photo(640, 480), "PNG"));
        const QString path = target();
        QCOMPARE(exporter(QStringLiteral("date")).write(*page, path).status, PdfExportResult::Status::Written);
        // Text printed as text is sharp at any resolution, and searchable.
        const QString text = pdf_text(path);
        QVERIFY2(text.contains(QStringLiteral("놀이터에서")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("2026년")));
        QVERIFY(text.contains(QStringLiteral("성장다짐")));
        QVERIFY(embedded_image_sizes(file_bytes(path)).contains(QSize(640, 480)));
    }

    // What a reader copies or searches in the PDF is what was written: spaces
    // as spaces, each box's text whole and in its order.
    void pdfTextIsTheNotesText_data()
    {
        QTest::addColumn<QString>("emotion");
        QTest::addColumn<QString>("growth");
        QTest::addColumn<QString>("learning");
        QTest::newRow("Korean sentences")
            << "오늘은 친구와 놀이터에서 그네를 탔다. 정말 재미있었다!" << "내일은 일찍 일어나서 책을 읽겠다"
            << "두 자리 덧셈을 배웠다";
        QTest::newRow("lines and mixed scripts")
            << "아침에 비가 왔다\n오후에는 맑았다" << "Read 10 pages, then sleep" << "물은 100도에서 끓는다 (H2O)";
        QTest::newRow("several spaces in a row") << "하나  둘   셋" << "a  b" << "끝";
    }
    void pdfTextIsTheNotesText()
    {
        QFETCH(QString, emotion);
        QFETCH(QString, growth);
        QFETCH(QString, learning);
        QVERIFY(save_over(*db, user, QStringLiteral("2026-03-14"), QStringLiteral("엄마"), emotion, growth, learning,
                              {}, {}, std::nullopt));
        const QString path = target();
        QCOMPARE(exporter(QStringLiteral("date")).write(*page, path).status, PdfExportResult::Status::Written);
        const QString text = pdf_text(path);
        QVERIFY2(!text.contains(QChar(1)), qPrintable(text));
        // Line breaks fall where the boxes wrap and runs of spaces come out as
        // one, so both compare as single spaces.
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QString flat = QString(text).replace(blanks, QStringLiteral(" "));
        for (const QString& written : {emotion, growth, learning}) {
            const QString expected = QString(written).replace(blanks, QStringLiteral(" "));
            QVERIFY2(flat.contains(expected), qPrintable(QStringLiteral("%1\nnot in\n%2").arg(expected, text)));
        }
        QVERIFY2(flat.contains(QStringLiteral("2026년 3월 14일 (토)")), qPrintable(text));
        QVERIFY2(flat.contains(QStringLiteral("관찰자: 엄마")), qPrintable(text));
    }

    // Exports the one note of a diary of its own, in a process started in
    // `locale` on a desktop whose Korean font is `font` ("" for the program's
    // own choice among those installed), into `pdf`; with `summary_of` (the
    // period and its day), after the period's summary page.
    void export_in_locale(const QString& locale, const QString& font, const QString& pdf,
                          const QStringList& summary_of = {})
    {
        const QString diary = dir->filePath(QStringLiteral("report.db"));
        if (!QFile::exists(diary)) {
            DatabaseManager report(diary);
            const qint64 child = *report.add_user(QStringLiteral("보고서"));
            QVERIFY(save_over(report, child, QStringLiteral("2026-03-14"), QStringLiteral("엄마"), REPORT_NOTE,
                              REPORT_GROWTH, REPORT_LEARNING, {}, {}, std::nullopt));
        }
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), locale);
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("LANGUAGE"), QString());
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(PDF_EXPORT_PROBE), QStringList{diary, pdf, font} + summary_of);
        QVERIFY(probe.waitForFinished(120000));
        QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
                 probe.readAllStandardError().constData());
    }

    static bool locale_generated(const QString& locale)
    {
        locale_t installed = newlocale(LC_ALL_MASK, qPrintable(locale), locale_t(nullptr));
        if (installed)
            freelocale(installed);
        return installed != locale_t(nullptr);
    }

    // The text reads back exactly as written, punctuation and spaces, in a
    // Korean session as in any other, whichever Korean font the desktop has:
    // shaped for Korean, a font may draw punctuation and spaces with forms
    // that its character map does not reach, and a font may map control
    // characters to its space.
    // A row for each session locale and font; "" is the program's own choice
    // among the fonts installed.
    static void locale_and_font_rows(std::initializer_list<const char*> fonts)
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("font");
        for (const char* locale : {"C", "ko_KR.UTF-8"}) {
            for (const char* font : fonts) {
                const QByteArray row = QByteArray(locale) + ", " + (*font ? font : "program's choice");
                QTest::newRow(row.constData()) << QString::fromLatin1(locale) << QString::fromLatin1(font);
            }
        }
    }

    void pdfTextIsTheNotesTextInEveryLocaleAndFont_data()
    {
        locale_and_font_rows({"", "NanumGothic", "Noto Sans CJK KR", "Noto Sans KR"});
    }
    void pdfTextIsTheNotesTextInEveryLocaleAndFont()
    {
        QFETCH(QString, locale);
        QFETCH(QString, font);
        if (!locale_generated(locale))
            QSKIP(qPrintable(QStringLiteral("the locale %1 is not generated on this machine").arg(locale)));
        if (!font.isEmpty() && !QFontDatabase::hasFamily(font))
            QSKIP(qPrintable(QStringLiteral("the font %1 is not installed").arg(font)));
        const QString path = target();
        export_in_locale(locale, font, path);
        if (QTest::currentTestFailed())
            return;

        const QString text = pdf_text(path);
        QVERIFY2(!text.isEmpty(), "pdftotext (poppler-utils) read nothing");
        // Controls or tabs in place of spaces would be copied and searched as such.
        static const QRegularExpression controls(QStringLiteral("[\\x00-\\x08\\x0B\\x0E-\\x1F\\t\\x{FFFD}]"));
        QVERIFY2(!text.contains(controls), qPrintable(text));
        // Lines break where the boxes wrap, so line breaks compare as spaces.
        static const QRegularExpression breaks(QStringLiteral("\\n+"));
        const QString flat = QString(text).replace(breaks, QStringLiteral(" "));
        for (const QString& expected : {REPORT_NOTE, REPORT_GROWTH, REPORT_LEARNING, QStringLiteral("2026년 3월 14일 (토)"),
                                        QStringLiteral("관찰자: 엄마"), QStringLiteral("사용자: 보고서")}) {
            QVERIFY2(flat.contains(expected), qPrintable(QStringLiteral("%1\nnot in\n%2").arg(expected, text)));
        }
    }

    // The program picks its Korean font by the names of the installed
    // families, which a Korean session lists in Korean ("나눔고딕"): the page
    // is printed in the same fonts whatever the session's language.
    void sameFontsInEveryLocale()
    {
        if (!locale_generated(QStringLiteral("ko_KR.UTF-8")))
            QSKIP("the locale ko_KR.UTF-8 is not generated on this machine");
        QStringList fonts;
        for (const QString& locale : {QStringLiteral("C"), QStringLiteral("ko_KR.UTF-8")}) {
            const QString path = target(locale + QStringLiteral(".pdf"));
            export_in_locale(locale, QString(), path);
            if (QTest::currentTestFailed())
                return;
            fonts << pdf_fonts(path).join(QStringLiteral(", "));
        }
        QVERIFY2(!fonts.first().isEmpty(), "pdffonts (poppler-utils) found no font");
        QCOMPARE(fonts.last(), fonts.first());
    }

    // A note of megabytes: its page is told to the caller before it is
    // painted, and shows what fits its boxes, as the short text that fills
    // them shows.
    void hugeTextsShowWhatFitsAndProgressComesFirst()
    {
        QString words;
        for (int i = 0; words.size() < 3'000'000; ++i)
            words += QStringLiteral("단어%1 ").arg(i);
        const QString lines = QStringLiteral("한 줄\n").repeated(400'000);
        QVERIFY(save_over(*db, user, QStringLiteral("2026-03-14"), QStringLiteral("엄마"), words, lines,
                              QString(2'000'000, QLatin1Char('x')), {}, {}, std::nullopt));
        const QString path = target();
        bool told_before_painting = false;
        const PdfExportResult result = exporter(QStringLiteral("date")).write(*page, path, [&](int done, int) {
            if (done == 0)
                told_before_painting = !QFile::exists(path) && page->t_emo()->text().startsWith(QStringLiteral("단어0 "));
            return true;
        });
        QCOMPARE(result.status, PdfExportResult::Status::Written);
        QVERIFY(told_before_painting);
        QVERIFY(page->t_emo()->text().size() < 20'000);
        QVERIFY(page->t_grow()->text().size() < 20'000);
        QVERIFY(page->t_learn()->text().size() < 20'000);
        const QImage cut = page->grab().toImage();

        // The same page with far more than fits, but little enough to lay out
        // whole, looks the same.
        const QString more_than_fits = words.left(40'000);
        QVERIFY(save_over(*db, user, QStringLiteral("2026-03-14"), QStringLiteral("엄마"), more_than_fits,
                              lines.left(40'000), QString(40'000, QLatin1Char('x')), {}, {}, std::nullopt));
        page->update_content(*stored_note(*db, user, QStringLiteral("2026-03-14")), QStringLiteral("민지"));
        page->t_emo()->setText(more_than_fits);
        page->t_grow()->setText(lines.left(40'000));
        page->t_learn()->setText(QString(40'000, QLatin1Char('x')));
        QCOMPARE(page->grab().toImage(), cut);
        const QString text = pdf_text(path);
        QVERIFY2(text.contains(QStringLiteral("단어0 단어1 단어2")), qPrintable(text.left(400)));
    }

    // The photo goes into the file once, from its stored pixels (never the
    // screen-sized copy the page shows as well): as JPEG when it is a photo,
    // without loss when it is a drawing or too small for JPEG to pay.
    void photoIsPrintedOnceInAFittingEncoding_data()
    {
        QTest::addColumn<QImage>("photo");
        QTest::addColumn<bool>("as_jpeg");
        QTest::newRow("camera photo") << grainy_photo(800, 600) << true;
        QTest::newRow("drawing") << drawing(800, 600) << false;
        QTest::newRow("tiny picture") << grainy_photo(24, 20) << false;
    }
    void photoIsPrintedOnceInAFittingEncoding()
    {
        QFETCH(QImage, photo);
        QFETCH(bool, as_jpeg);
        save(QStringLiteral("2026-03-14"), encoded(photo, "PNG"));
        const QString path = target();
        QCOMPARE(exporter(QStringLiteral("date")).write(*page, path).status, PdfExportResult::Status::Written);
        const QSize on_screen = page->t_photo()->pixmap().size();
        QVERIFY(!on_screen.isEmpty());
        int printed = 0;
        for (const EmbeddedImage& image : embedded_images(file_bytes(path))) {
            QVERIFY2(image.size != on_screen, "the screen-sized photo was printed as well");
            if (image.size == photo.size()) {
                ++printed;
                QCOMPARE(image.jpeg, as_jpeg);
            }
        }
        QCOMPARE(printed, 1);
    }

    void exportLeavesEmojiOnScreenIntact()
    {
        // The export ends on this note, so the page shows the same before and after.
        page->update_content(*stored_note(*db, user, QStringLiteral("2026-03-31")), QStringLiteral("민지"));
        const int before = yellow_pixels(page->grab().toImage());
        QVERIFY(before > 100);
        QCOMPARE(exporter(QStringLiteral("all")).write(*page, target()).status, PdfExportResult::Status::Written);
        QCOMPARE(yellow_pixels(page->grab().toImage()), before);
    }

    void pdfPageLooksLikeTheScreen()
    {
        save(QStringLiteral("2026-03-14"), encoded(gradient_photo(640, 480), "PNG"));
        const QString path = target();
        QCOMPARE(exporter(QStringLiteral("date")).write(*page, path).status, PdfExportResult::Status::Written);
        const QImage screen = page->grab().toImage().convertToFormat(QImage::Format_RGB32);

        QProcess pdftoppm;
        pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                                     QStringLiteral("-singlefile"), path, dir->filePath("sheet")});
        QVERIFY2(pdftoppm.waitForFinished(60000) && pdftoppm.exitCode() == 0, "pdftoppm (poppler-utils) failed");
        const QImage sheet(dir->filePath(QStringLiteral("sheet.png")));
        QVERIFY(!sheet.isNull());

        QPdfWriter writer(QString{});
        writer.setPageSize(QPageSize(QPageSize::A4));
        const QPageLayout layout = writer.pageLayout();
        const QRect placed = report_page_target(layout, 300, QSize(900, 1150))
                                 .translated(layout.paintRectPixels(300).topLeft());
        const QImage printed = sheet.copy(placed)
                                   .scaled(screen.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_RGB32);

        QVERIFY(channel_mean_diff(printed, screen, printed.rect()) < 3.0);
        constexpr int block = 25;
        for (int y = 0; y + block <= screen.height(); y += block) {
            for (int x = 0; x + block <= screen.width(); x += block) {
                const QRect r(x, y, block, block);
                const double diff = region_colour_diff(printed, screen, r);
                QVERIFY2(diff < 8.0, qPrintable(QStringLiteral("block at %1,%2 differs by %3").arg(x).arg(y).arg(diff)));
            }
        }
        const int on_screen = yellow_pixels(screen);
        QVERIFY(on_screen > 100);
        const int in_print = yellow_pixels(printed);
        QVERIFY2(in_print > on_screen * 0.6 && in_print < on_screen * 1.6,
                 qPrintable(QStringLiteral("%1 yellow pixels in print, %2 on screen").arg(in_print).arg(on_screen)));
    }
    // ------------------------------------------------------- the summary page

    // A child's notes around March 2026 by three observers, with a photo on
    // two of them and a month (April) without any mood word.
    qint64 save_summary_fixture()
    {
        const qint64 child = *db->add_user(QStringLiteral("하늘"));
        const QByteArray photo = encoded(gradient_photo(64, 48), "PNG");
        struct Day
        {
            const char* date;
            const char* observer;
            QStringList low;
            QStringList high;
            bool photo;
        };
        const QList<Day> days = {
            {"2025-12-24", "엄마", {}, {"설레는"}, false},
            {"2026-03-03", "엄마", {"슬픈", "피곤한"}, {"기쁜"}, true},
            {"2026-03-10", "선생님", {"슬픈"}, {"기쁜", "즐거운"}, false},
            {"2026-03-17", "엄마", {}, {"기쁜", "즐거운", "설레는"}, true},
            {"2026-04-08", "엄마", {}, {}, false},
            {"2026-05-05", "아빠", {"화나는"}, {}, false},
        };
        for (const Day& day : days) {
            if (!save_over(*db, child, QString::fromUtf8(day.date), QString::fromUtf8(day.observer),
                           QStringLiteral("하루"), QStringLiteral("다짐"), QStringLiteral("배움"), day.low, day.high,
                           day.photo ? std::optional<QByteArray>(photo) : std::nullopt))
                return 0;
        }
        return child;
    }

    // The first page sums up the period; the notes follow it, each on its
    // page as without it. Its figures are those of the notes: how many, with
    // how many photos, who wrote them, the words of each group and the three
    // chosen most, ranked as the statistics rank them (equal counts in the
    // order first met).
    void summaryPageSumsUpThePeriod_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("notes");
        QTest::addColumn<QString>("first_note");
        QTest::addColumn<QStringList>("shown");
        // Each group's words chosen most, top to bottom.
        QTest::addColumn<QStringList>("falling");
        QTest::addColumn<QStringList>("rising");
        QTest::newRow("a month")
            << "month" << QDate(2026, 3, 14) << 3 << "2026년 3월 3일 (화)"
            << QStringList{"2026년 3월 한눈에 보기", "사용자: 하늘", "관찰자: 엄마, 선생님", "기록 3개", "사진 2장",
                           "떨어질 때 3번", "차오를 때 6번", "고른 낱말 모두 3번", "고른 낱말 모두 6번", "기분 달력"}
            << QStringList{"슬픈 2회", "피곤한 1회"} << QStringList{"기쁜 3회", "즐거운 2회", "설레는 1회"};
        QTest::newRow("a year")
            << "year" << QDate(2026, 3, 14) << 5 << "2026년 3월 3일 (화)"
            << QStringList{"2026년 한눈에 보기", "관찰자: 엄마, 선생님, 아빠", "기록 5개", "사진 2장", "떨어질 때 4번",
                           "차오를 때 6번", "2026년 1월", "2026년 6월", "2026년 12월"}
            << QStringList{"슬픈 2회", "피곤한 1회", "화나는 1회"} << QStringList{"기쁜 3회", "즐거운 2회", "설레는 1회"};
        QTest::newRow("all time")
            << "all" << QDate(2026, 3, 14) << 6 << "2025년 12월 24일 (수)"
            << QStringList{"전체 기록 한눈에 보기", "2025년 12월 24일 ~ 2026년 5월 5일", "기록 6개", "차오를 때 7번"}
            << QStringList{"슬픈 2회", "피곤한 1회", "화나는 1회"} << QStringList{"기쁜 3회", "설레는 2회", "즐거운 2회"};
        QTest::newRow("a day") << "date" << QDate(2026, 3, 10) << 1 << "2026년 3월 10일 (화)"
                               << QStringList{"2026년 3월 10일 한눈에 보기", "관찰자: 선생님", "기록 1개", "사진 0장"}
                               << QStringList{"슬픈 1회"} << QStringList{"기쁜 1회", "즐거운 1회"};
    }
    void summaryPageSumsUpThePeriod()
    {
        QFETCH(QString, mode);
        QFETCH(QDate, day);
        QFETCH(int, notes);
        QFETCH(QString, first_note);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, falling);
        QFETCH(QStringList, rising);
        const qint64 child = save_summary_fixture();
        QVERIFY(child);
        const QString path = target();
        QList<int> totals;
        PdfExport with_summary(*db, child, Period::from_mode(mode, day), QStringLiteral("하늘"), SummaryPage::With);
        QCOMPARE(with_summary.pages(), notes + 1);
        const PdfExportResult result = with_summary.write(*page, path, [&](int, int total) {
            totals << total;
            return true;
        });
        QCOMPARE(result.status, PdfExportResult::Status::Written);
        QCOMPARE(result.pages, notes + 1);
        QCOMPARE(result.notes, notes);
        QCOMPARE(totals, QList<int>(notes + 2, notes + 1));
        QCOMPARE(pdf_page_count(file_bytes(path)), notes + 1);

        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QString summary = pdf_text(path, 1).replace(blanks, QStringLiteral(" "));
        for (const QString& expected : shown)
            QVERIFY2(summary.contains(expected), qPrintable(QStringLiteral("%1\nnot in\n%2").arg(expected, summary)));
        for (const QStringList& ranked : {falling, rising}) {
            qsizetype after = -1;
            for (const QString& word : ranked) {
                const qsizetype at = summary.indexOf(word);
                QVERIFY2(at > after, qPrintable(QStringLiteral("%1 not in its place in\n%2").arg(word, summary)));
                after = at;
            }
        }
        // Only the three chosen most.
        static const QRegularExpression counted(QStringLiteral("\\d+회"));
        qsizetype words = 0;
        for (auto it = counted.globalMatch(summary); it.hasNext(); it.next())
            ++words;
        QCOMPARE(words, falling.size() + rising.size());
        QVERIFY2(!summary.contains(first_note), qPrintable(summary));
        const QString second = pdf_text(path, 2).replace(blanks, QStringLiteral(" "));
        QVERIFY2(second.contains(first_note), qPrintable(second));
    }

    // The observers as the summary names them: notes that name nobody are
    // "미지정", once however many, and a long list is cut after three.
    void summaryNamesTheObservers_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("named");
        QTest::newRow("nobody") << QStringList{} << "미지정";
        QTest::newRow("one") << QStringList{"엄마"} << "엄마";
        QTest::newRow("nameless notes among others") << QStringList{"엄마", "", "  ", "선생님"} << "엄마, 미지정, 선생님";
        QTest::newRow("more than three")
            << QStringList{"엄마", "아빠", "선생님", "할머니", "이모"} << "엄마, 아빠, 선생님 외 2명";
    }
    void summaryNamesTheObservers()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, named);
        QCOMPARE(summary_observers(stored), named);
    }

    // A period whose notes hold no mood word, and one without notes at all
    // (which an export refuses, but the page may be asked for): the page
    // says so where the chart would be, and each group says it has none.
    void summaryOfAPeriodWithoutWordsSaysSo_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QString>("notes");
        QTest::newRow("notes without words") << QDate(2026, 4, 1) << "기록 1개";
        QTest::newRow("no notes") << QDate(2026, 6, 1) << "기록 0개";
    }
    void summaryOfAPeriodWithoutWordsSaysSo()
    {
        QFETCH(QDate, month);
        QFETCH(QString, notes);
        const qint64 child = save_summary_fixture();
        QVERIFY(child);
        const Period period(Period::Kind::Month, month);
        const PeriodSummary summary = read_period_summary(*db, child, period, QStringLiteral("하늘"));
        const QString empty_text = mood_trend_empty_text(summary.trend);
        QVERIFY(!empty_text.isEmpty());

        // Painted as the export paints its pages.
        const QString path = target();
        {
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setResolution(300);
            QPainter painter(&writer);
            const qreal scale = 2.5;
            painter.scale(scale, scale);
            ColourTextMemory memory;
            ColourTextDevice device(painter, page->size(), scale, memory);
            QPainter forward(&device);
            paint_summary_page(forward, page->size(), summary);
        }
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QString text = pdf_text(path).replace(blanks, QStringLiteral(" "));
        for (const QString& expected : {QStringLiteral("%1 한눈에 보기").arg(period_label(period)), notes,
                                        QString(empty_text).replace(blanks, QStringLiteral(" ")),
                                        QStringLiteral("고른 낱말 모두 0번")})
            QVERIFY2(text.contains(expected), qPrintable(QStringLiteral("%1\nnot in\n%2").arg(expected, text)));
        QCOMPARE(text.count(QStringLiteral("기록 없음")), 2);
    }

    // The chart and the calendars are drawn, not pictured: sharp at any zoom.
    // The only pictures on the summary page are its colour emoji, each the
    // size of a letter; a chart or calendar as an image would be the width
    // of the page.
    void summaryPageIsDrawnNotPictured_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("a month") << "month";
        QTest::newRow("a year") << "year";
    }
    void summaryPageIsDrawnNotPictured()
    {
        QFETCH(QString, mode);
        const qint64 child = save_summary_fixture();
        QVERIFY(child);
        const QString path = target();
        PdfExport with_summary(*db, child, Period::from_mode(mode, QDate(2026, 3, 14)), QStringLiteral("하늘"),
                               SummaryPage::With);
        QCOMPARE(with_summary.write(*page, path).status, PdfExportResult::Status::Written);
        const QList<QSize> pictures = pdf_page_image_sizes(path, 1);
        // Emoji at 300 dpi: about a hundred pixels a side with their margins.
        for (const QSize& picture : pictures)
            QVERIFY2(picture.width() <= 160 && picture.height() <= 160,
                     qPrintable(QStringLiteral("a picture of %1 x %2").arg(picture.width()).arg(picture.height())));
        // The photos of the notes are on their own pages.
        QVERIFY(pdf_page_image_sizes(path, 2).contains(QSize(64, 48)));
    }

    // The summary reads back as written in a Korean session as in any
    // other, whichever Korean font the desktop has.
    void summaryTextInEveryLocaleAndFont_data()
    {
        locale_and_font_rows({"", "NanumGothic", "Noto Sans CJK KR"});
    }
    void summaryTextInEveryLocaleAndFont()
    {
        QFETCH(QString, locale);
        QFETCH(QString, font);
        if (!locale_generated(locale))
            QSKIP(qPrintable(QStringLiteral("the locale %1 is not generated on this machine").arg(locale)));
        if (!font.isEmpty() && !QFontDatabase::hasFamily(font))
            QSKIP(qPrintable(QStringLiteral("the font %1 is not installed").arg(font)));
        const QString path = target();
        export_in_locale(locale, font, path, {QStringLiteral("month"), QStringLiteral("2026-03-14")});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(pdf_page_count(file_bytes(path)), 2);
        const QString text = pdf_text(path, 1);
        static const QRegularExpression controls(QStringLiteral("[\\x00-\\x08\\x0B\\x0E-\\x1F\\t\\x{FFFD}]"));
        QVERIFY2(!text.contains(controls), qPrintable(text));
        static const QRegularExpression breaks(QStringLiteral("\\n+"));
        const QString flat = QString(text).replace(breaks, QStringLiteral(" "));
        for (const QString& expected :
             {QStringLiteral("2026년 3월 한눈에 보기"), QStringLiteral("사용자: 보고서"), QStringLiteral("관찰자: 엄마"),
              QStringLiteral("기록 1개"), QStringLiteral("사진 0장"), QStringLiteral("고른 낱말 모두 0번")})
            QVERIFY2(flat.contains(expected), qPrintable(QStringLiteral("%1\nnot in\n%2").arg(expected, text)));
    }
};

QTEST_MAIN(TestPdfExporter)
#include "tst_pdf_exporter.moc"
