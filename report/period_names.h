#pragma once

#include "store/period.h"

#include <QString>

// The words a PDF of a period goes by; the period itself knows only its dates.

// The period in a PDF's document title: "2026년 12월", "전체 기록".
QString period_label(const Period& period);

// The suggested name of a PDF of the period. The names become part of a
// path, so characters that common file systems refuse are replaced.
QString pdf_file_name(const Period& period, const QString& user, const QString& observer);
