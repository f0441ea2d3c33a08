// The printed pages of a small diary, rendered at 300 dpi by poppler, against
// reference renderings kept in tests/data/pdf_pages: whatever is done to make
// the export faster, its pages must come out as they always have.
//
// To write new references after a deliberate change of the page's look:
//   DORAN_WRITE_PAGE_REFERENCES=tests/data/pdf_pages build/tests/tst_pdf_pages
#include "store/database_manager.h"
#include "support/diaries.h"
#include "report/pdf_exporter.h"
#include "report/pdf_report_widget.h"
#include "support/files.h"
#include "support/images.h"
#include "support/widgets.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

// Pixels whose channels all stay within this of the reference are the same
// pixel: poppler's and the toolkit's anti-aliasing may move edges by a few
// levels between builds, never by this much.
constexpr int SAME_PIXEL_TOLERANCE = 48;
// Pixels beyond it that a page may still have: far fewer than one emoji of
// a note's text drawn as another (about 1,000 pixels at this size; a title's
// are larger) or one mood button in the wrong state (about 20,000) change.
constexpr int MAX_DIFFERENT_PIXELS = 100;
constexpr int DPI = 300;

struct Note
{
    QString date;
    QString observer;
    QString emotion;
    QString growth;
    QString learning;
    QStringList low;
    QStringList high;
    std::optional<QByteArray> photo;
};

QString long_text(const QString& line, int lines)
{
    QStringList all;
    for (int i = 1; i <= lines; ++i)
        all << QStringLiteral("%1. %2").arg(i).arg(line);
    return all.join(QLatin1Char('\n'));
}

// Page after page the mood buttons change state, some stay checked, and the
// photo comes and goes, so that a page painted with its predecessor's state
// shows.
QList<Note> fixture_notes()
{
    const QString emoji_line = QStringLiteral("친구랑 그네를 탔다 😀🎈 신났다!");
    return {
        {QStringLiteral("2026-03-02"), QStringLiteral("엄마"), QStringLiteral("놀이터에서 놀았다 😊"),
         QStringLiteral("일찍 자기 🌙"), QStringLiteral("덧셈과 뺄셈"),
         {QStringLiteral("슬픈"), QStringLiteral("피곤한")}, {QStringLiteral("기쁜")},
         encoded(drawing(640, 480, QColor(255, 120, 0), false), "PNG")},
        {QStringLiteral("2026-03-03"), QStringLiteral("아빠"), long_text(emoji_line, 40),
         long_text(QStringLiteral("매일 줄넘기 백 번 하기, 동생에게 양보하기"), 30),
         QStringLiteral("긴 줄 하나가 상자 폭을 넘어가면 줄이 바뀌어야 합니다: ")
             + QString(300, QChar(0xAC00)),
         {QStringLiteral("슬픈")}, {QStringLiteral("기쁜"), QStringLiteral("즐거운"), QStringLiteral("호기심이생기는")},
         encoded(grainy_photo(160, 120, 4, 777), "PNG")},
        {QStringLiteral("2026-03-04"), QString(), QString(), QString(), QString(), {}, {}, std::nullopt},
        {QStringLiteral("2026-03-05"), QStringLiteral("할머니"), QStringLiteral("<b>꺾쇠</b> & 😢"),
         QStringLiteral("🌱🌱🌱"), QStringLiteral("💡"),
         {QStringLiteral("답답한"), QStringLiteral("억울한")}, {QStringLiteral("만족스러운")},
         QByteArray("\x89PNG not really")},
    };
}

// The pixels of two pictures of one size that differ beyond the tolerance.
int different_pixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (qAbs(qRed(p[x]) - qRed(q[x])) > SAME_PIXEL_TOLERANCE
                || qAbs(qGreen(p[x]) - qGreen(q[x])) > SAME_PIXEL_TOLERANCE
                || qAbs(qBlue(p[x]) - qBlue(q[x])) > SAME_PIXEL_TOLERANCE)
                ++count;
        }
    }
    return count;
}

QString reference_path(int page)
{
    return test_data(QStringLiteral("pdf_pages/page-%1.png").arg(page));
}

} // namespace

using NoteChange = std::function<void(QList<Note>&)>;
Q_DECLARE_METATYPE(NoteChange)

class TestPdfPages : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Writes the fixture, changed by `change`, and exports it; returns the
    // pages as poppler renders them.
    QList<QImage> exported_pages(const NoteChange& change)
    {
        const QString sub = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDir(dir.path()).mkpath(sub);
        const QString folder = dir.filePath(sub);
        DatabaseManager db(folder + QStringLiteral("/diary.db"));
        const qint64 user = *db.add_user(QStringLiteral("민지"));
        QList<Note> notes = fixture_notes();
        change(notes);
        for (const Note& n : std::as_const(notes)) {
            if (!save_over(db, user, n.date, n.observer, n.emotion, n.growth, n.learning, n.low, n.high, n.photo))
                return {};
        }
        PDFReportWidget page;
        const QString pdf = folder + QStringLiteral("/pages.pdf");
        const PdfExportResult result =
            PdfExport(db, user, Period::from_mode(QStringLiteral("month"), QDate(2026, 3, 1)), QStringLiteral("민지"))
                .write(page, pdf);
        if (result.status != PdfExportResult::Status::Written)
            return {};

        QProcess pdftoppm;
        pdftoppm.start(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-r"), QString::number(DPI), QStringLiteral("-png"), pdf,
                        folder + QStringLiteral("/page")});
        if (!pdftoppm.waitForFinished(120000) || pdftoppm.exitCode() != 0)
            return {};
        QList<QImage> pages;
        for (int i = 1; i <= result.pages; ++i) {
            // pdftoppm numbers its files with as many digits as the last page needs.
            pages << QImage(folder + QStringLiteral("/page-%1.png").arg(i))
                         .convertToFormat(QImage::Format_RGB32);
        }
        return pages;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QSKIP("pdftoppm (poppler-utils) is not installed: the pages cannot be rendered to compare them");
        QVERIFY(dir.isValid());
        use_program_fonts();
    }

    // Writes the references instead of comparing, when asked to.
    void writeReferencesWhenAsked()
    {
        const QString to = qEnvironmentVariable("DORAN_WRITE_PAGE_REFERENCES");
        if (to.isEmpty())
            QSKIP("DORAN_WRITE_PAGE_REFERENCES is not set");
        const QList<QImage> pages = exported_pages([](QList<Note>&) {});
        QCOMPARE(pages.size(), fixture_notes().size());
        QDir().mkpath(to);
        for (int i = 0; i < pages.size(); ++i) {
            // Best compression: the references live in the repository.
            QVERIFY(pages.at(i).save(QDir(to).filePath(QStringLiteral("page-%1.png").arg(i + 1)), "PNG", 0));
        }
    }

    void pagesLookAsTheyAlwaysHave_data()
    {
        QTest::addColumn<int>("changed_page");
        QTest::addColumn<NoteChange>("change");
        QTest::addColumn<bool>("same");
        QTest::newRow("the fixture") << 0 << NoteChange([](QList<Note>&) {}) << true;
        // The compare itself must see faults as small as these.
        QTest::newRow("one mood button in another state")
            << 2 << NoteChange([](QList<Note>& n) { n[1].low.clear(); }) << false;
        QTest::newRow("another emoji in a text")
            << 1 << NoteChange([](QList<Note>& n) {
                   n[0].emotion.replace(QStringLiteral("😊"), QStringLiteral("🎈"));
               })
            << false;
    }
    void pagesLookAsTheyAlwaysHave()
    {
        QFETCH(int, changed_page);
        QFETCH(NoteChange, change);
        QFETCH(bool, same);
        const QList<QImage> pages = exported_pages(change);
        QCOMPARE(pages.size(), fixture_notes().size());
        for (int i = 0; i < pages.size(); ++i) {
            const QImage reference = QImage(reference_path(i + 1)).convertToFormat(QImage::Format_RGB32);
            QVERIFY2(!reference.isNull(), qPrintable(reference_path(i + 1)));
            QCOMPARE(pages.at(i).size(), reference.size());
            const int different = different_pixels(pages.at(i), reference);
            const bool expected_same = same || i + 1 != changed_page;
            QVERIFY2((different <= MAX_DIFFERENT_PIXELS) == expected_same,
                     qPrintable(QStringLiteral("page %1: %2 pixels differ from the reference (at most %3 may)")
                                    .arg(i + 1)
                                    .arg(different)
                                    .arg(MAX_DIFFERENT_PIXELS)));
        }
    }
};

QTEST_MAIN(TestPdfPages)
#include "tst_pdf_pages.moc"
