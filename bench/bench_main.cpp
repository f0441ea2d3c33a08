// doran-bench: each case against its floor on the same machine in the same
// run, one line per case: `case ours baseline ratio goal verdict`.
#include "bench_support.h"
#include "uikit/korean_font.h"
#include "store/store_error.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFont>

#include <cstdio>

namespace {

// The order in which the lists are joined is the order in which cases run and print; --only
// filters this list and does not reorder it.
QList<BenchCase> all_cases()
{
    QList<BenchCase> cases;
    cases << store_cases() << search_cases() << start_cases() << window_cases() << photo_cases() << export_cases()
          << backup_cases() << merge_cases() << wait_cases();
    return cases;
}

// Flushing after each line lets a result appear as soon as it is known even when standard output
// is a pipe or file, where it would otherwise wait in the buffer.
void print_line(const QString& text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    // The main window is measured without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tested on the raw arguments because no application object exists yet, and after the platform
    // is set, so a start child also runs offscreen.
    if (is_start_child(argc, argv))
        return start_child_main(argc, argv);
    QApplication app(argc, argv);
    install_korean_font_substitution();
    app.setFont(QFont(QStringLiteral("Malgun Gothic"), 10));
    // Has to come before the command line is parsed: the parser does not know the child's command
    // and would end the process with an error. It comes after the font setup, so a child's pages
    // are laid out with the same font settings as the parent's.
    if (is_export_child(app.arguments()))
        return export_child_main(app.arguments());

    // Built before the parser, because the help text of --only lists the names.
    const QList<BenchCase> cases = all_cases();
    QStringList names;
    for (const BenchCase& c : cases)
        names << c.name;

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Benchmarks of 도란일기 against the bare floor of each operation."));
    parser.addHelpOption();
    const QCommandLineOption quick(QStringLiteral("quick"), QStringLiteral("Every case at a tiny size (for the test suite)."));
    const QCommandLineOption cache(QStringLiteral("cache"),
                                   QStringLiteral("Folder for the generated diaries and photos, kept between runs."),
                                   QStringLiteral("dir"));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("Run only these cases, comma-separated: %1.").arg(names.join(QStringLiteral(", "))),
                                  QStringLiteral("names"));
    parser.addOptions({quick, cache, only});
    // Ends the process itself on --help or an unknown option.
    parser.process(app);

    // An empty list, from a missing --only or from one holding just commas, selects every case.
    // Names must match exactly, without spaces around the commas. All of them are checked before
    // anything runs, so a typo ends with code 2 at once and not after a long measurement.
    QStringList selected = parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& name : selected) {
        if (!names.contains(name)) {
            std::fprintf(stderr, "doran-bench: unknown case '%s'\n", qPrintable(name));
            return 2;
        }
    }

    const bool is_quick = parser.isSet(quick);
    const QString cache_dir = parser.isSet(cache)
                                  ? parser.value(cache)
                                  : QDir(QCoreApplication::applicationDirPath())
                                        .filePath(is_quick ? QStringLiteral("quick-cache") : QStringLiteral("cache"));
    int met = 0;
    int missed = 0;
    int failed = 0;
    // The outer handler takes what stops the whole run, such as a cache folder that cannot be
    // created; no totals are printed then.
    try {
        BenchContext ctx(is_quick, cache_dir);
        for (const BenchCase& bench_case : cases) {
            if (!selected.isEmpty() && !selected.contains(bench_case.name))
                continue;
            // A case that throws counts as one failure and the next case still runs. Its lines are
            // printed after run() has returned them all, so a throwing case prints none.
            try {
                for (const CaseLine& line : bench_case.run(ctx)) {
                    // The verdict uses the unrounded ratio, while the line shows two decimals:
                    // 1.004 against a goal of at most 1.00 prints as 1.00 and is still missed. Met
                    // and missed count lines, not cases, since one case may return several.
                    const bool ok = line.goal.met(line.ratio, line.ours_ms) && line.side_conditions_met;
                    ok ? ++met : ++missed;
                    print_line(QStringLiteral("%1 %2 %3 %4 %5 %6")
                                   .arg(line.name, line.ours, line.baseline)
                                   .arg(line.ratio, 0, 'f', 2)
                                   .arg(line.goal.text(), ok ? QStringLiteral("met") : QStringLiteral("missed")));
                    if (!line.detail.isEmpty())
                        std::fprintf(stderr, "  %s: %s\n", qPrintable(line.name), line.detail.toUtf8().constData());
                }
            } catch (const StoreError& e) {
                ++failed;
                std::fprintf(stderr, "doran-bench: %s: store error: %s\n", qPrintable(bench_case.name),
                             e.message().toUtf8().constData());
            } catch (const SampleDiaryError& e) {
                ++failed;
                std::fprintf(stderr, "doran-bench: %s: %s\n", qPrintable(bench_case.name),
                             e.message().toUtf8().constData());
            } catch (const std::exception& e) {
                ++failed;
                std::fprintf(stderr, "doran-bench: %s: %s\n", qPrintable(bench_case.name), e.what());
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "doran-bench: %s\n", e.what());
        return 1;
    }
    print_line(failed ? QStringLiteral("%1 met, %2 missed, %3 failed").arg(met).arg(missed).arg(failed)
                      : QStringLiteral("%1 met, %2 missed").arg(met).arg(missed));
    // A missed goal leaves the exit code at 0; a case that threw makes it 1.
    return failed ? 1 : 0;
}
