// Reads one photo file as the editor does and reports the outcome and the
// peak memory of the process and of the decoding processes it started, so
// that a test can hold decoding to its bound.
#include "photo/photo_processing.h"
#include "support/peak_memory.h"

#include <QCoreApplication>

#include <cstdio>
#include <sys/resource.h>

namespace {

// The largest peak of the child processes that have ended, in kilobytes. A
// child's count includes the pages it shares with this process.
long children_peak_kb()
{
    rusage usage{};
    return getrusage(RUSAGE_CHILDREN, &usage) == 0 ? usage.ru_maxrss : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const long before = peak_kb();
    const PhotoReading photo = read_photo(QString::fromLocal8Bit(argv[1]));
    if (photo)
        std::printf("taken %dx%d\n", photo->image.width(), photo->image.height());
    else
        std::printf("refused %s\n", photo.refusal().toUtf8().constData());
    std::printf("peak %ld %ld %ld\n", before, peak_kb(), children_peak_kb());
    return 0;
}
