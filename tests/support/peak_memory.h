#pragma once

// Peak resident memory of this process, in kilobytes, as the kernel counts
// it; -1 where it cannot be read.

#include <QByteArray>
#include <QFile>
#include <QList>

inline long peak_kb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}
