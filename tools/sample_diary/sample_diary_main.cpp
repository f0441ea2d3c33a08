// doran-sample-diary: writes a generated diary for trying the program, for
// screenshots and for the benchmarks.
#include "tools/sample_diary/sample_diary.h"
#include "store/store_error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// Flushing after each line makes progress visible at once, even when the stream is buffered
// because it goes to a file or pipe.
void print(FILE* to, const QString& text)
{
    std::fprintf(to, "%s\n", text.toUtf8().constData());
    std::fflush(to);
}

// Returns the exit status as well as printing, so that main can leave with a single return
// statement at each failure.
int fail(const QString& message)
{
    print(stderr, QStringLiteral("doran-sample-diary: %1").arg(message));
    return 2;
}

// out is overwritten even when parsing fails, with 0, so a caller must not go on with the field
// after a false result.
bool parse_int(const QString& text, int& out)
{
    bool ok = false;
    out = text.toInt(&ok);
    return ok;
}

} // namespace

// Builds a plan from the options, checks it, and writes the diary while reporting progress.
// Progress and errors go to stderr and the final summary to stdout, so the summary can be captured
// by itself. The exit status is 0 on success and 2 for failures passed to fail.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Supplies the default numbers quoted in the help text, so they follow the struct's initial
    // values. The plan filled in below starts from the same values except for its last day.
    const SampleDiaryPlan defaults;

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "예시 도란일기를 만듭니다: 사용자마다 매일 한 편씩, 여러 해의 기록과 사진."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("만들 일기 파일 (아직 없어야 합니다)"));
    const QCommandLineOption seed({QStringLiteral("seed")}, QStringLiteral("난수 씨앗 (기본 %1)").arg(defaults.seed), QStringLiteral("n"));
    const QCommandLineOption users({QStringLiteral("users")}, QStringLiteral("사용자 수 (기본 %1)").arg(defaults.users), QStringLiteral("n"));
    const QCommandLineOption observers({QStringLiteral("observers")}, QStringLiteral("관찰자 수 (기본 %1)").arg(defaults.observers), QStringLiteral("n"));
    const QCommandLineOption years({QStringLiteral("years")}, QStringLiteral("기록한 햇수 (기본 %1)").arg(defaults.years), QStringLiteral("n"));
    const QCommandLineOption share({QStringLiteral("photo-share")}, QStringLiteral("사진이 있는 날의 비율, 0–1 (기본 %1)").arg(defaults.photo_share), QStringLiteral("x"));
    const QCommandLineOption pool({QStringLiteral("photo-pool")}, QStringLiteral("서로 다른 사진 수, 0이면 기록마다 다른 사진 (기본 %1)").arg(defaults.photo_pool), QStringLiteral("n"));
    const QCommandLineOption last({QStringLiteral("last-day")}, QStringLiteral("마지막 기록 날짜, yyyy-MM-dd (기본: 오늘)"), QStringLiteral("date"));
    parser.addOptions({seed, users, observers, years, share, pool, last});
    // Handles --help and unknown options by itself and ends the process in those cases, so the
    // code below sees only options that were declared above.
    parser.process(app);

    const QStringList outputs = parser.positionalArguments();
    if (outputs.size() != 1)
        return fail(QStringLiteral("만들 일기 파일 이름을 하나 주세요. (--help 참고)"));

    SampleDiaryPlan plan;
    // Someone trying the program sees today's notes when it opens.
    plan.last_day = QDate::currentDate();
    if (parser.isSet(seed)) {
        bool ok = false;
        plan.seed = parser.value(seed).toULongLong(&ok);
        if (!ok)
            return fail(QStringLiteral("--seed 값이 올바른 수가 아닙니다: %1").arg(parser.value(seed)));
    }
    // Pairs each integer option with the plan field it fills. The loop tests only that the text is
    // an integer; ranges are left to check_sample_plan, so --users 0 passes here and is refused
    // there.
    const std::pair<const QCommandLineOption*, int*> int_options[] = {
        {&users, &plan.users}, {&observers, &plan.observers}, {&years, &plan.years}, {&pool, &plan.photo_pool}};
    for (const auto& [option, field] : int_options) {
        if (parser.isSet(*option) && !parse_int(parser.value(*option), *field))
            return fail(QStringLiteral("--%1 값이 올바른 정수가 아닙니다: %2")
                            .arg(option->names().first(), parser.value(*option)));
    }
    if (parser.isSet(share)) {
        bool ok = false;
        plan.photo_share = parser.value(share).toDouble(&ok);
        if (!ok)
            return fail(QStringLiteral("--photo-share 값이 올바른 수가 아닙니다: %1").arg(parser.value(share)));
    }
    if (parser.isSet(last)) {
        // Text that does not match the format yields an invalid date, which the next test catches.
        plan.last_day = QDate::fromString(parser.value(last), QStringLiteral("yyyy-MM-dd"));
        if (!plan.last_day.isValid())
            return fail(QStringLiteral("--last-day 값이 yyyy-MM-dd 형식의 날짜가 아닙니다: %1").arg(parser.value(last)));
    }
    // Covers combinations as well as single values, such as a last day so early that the requested
    // years would reach back before year 1.
    const QString problem = check_sample_plan(plan);
    if (!problem.isEmpty())
        return fail(problem);

    QElapsedTimer clock;
    clock.start();
    // Starting below zero lets the first call print 0%.
    int last_percent = -1;
    try {
        const SampleDiaryReport report =
            write_sample_diary(plan, outputs.first(), [&](qint64 done, qint64 total) {
                // Integer division rounds down, and a line is printed only when a new multiple of
                // ten is reached. With 10959 notes, 10% appears at note 1096, as note 1095 still
                // gives 9.
                const int percent = int(done * 100 / total);
                if (percent != last_percent && percent % 10 == 0) {
                    last_percent = percent;
                    print(stderr, QStringLiteral("%1%  (%2 / %3)").arg(percent).arg(done).arg(total));
                }
            });
        print(stdout, QStringLiteral("%1: %2 ~ %3, 사용자 %4명, 관찰자 %5명, 기록 %6편, 사진 %7장 (%8 MB), %9초")
                          .arg(outputs.first(), plan.first_day().toString(Qt::ISODate),
                               plan.last_day.toString(Qt::ISODate))
                          .arg(report.users)
                          .arg(report.observers)
                          .arg(report.notes)
                          .arg(report.photos)
                          .arg(double(report.photo_bytes) / (1024.0 * 1024.0), 0, 'f', 1)
                          .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
        return 0;
    } catch (const SampleDiaryError& e) {
        // SampleDiaryError derives from std::runtime_error, so this handler must stay ahead of the
        // std::exception one, or its message would get the general wording.
        return fail(e.message());
    } catch (const StoreError& e) {
        return fail(QStringLiteral("일기 파일 오류: %1").arg(e.message()));
    } catch (const std::exception& e) {
        return fail(QStringLiteral("예시 일기를 만들지 못했습니다: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}
