// Colours and order of the job tray's rows.
#pragma once

#include <QColor>
#include <cstdint>

struct HLV_CONTAINER;

// Row colour of a job state: 1 red; 2, 9 and 12 blue; other states up to
// 12 grey; an invalid colour above.
QColor jobStateRowColor(uint32_t state);
// White for states 0 to 9, an invalid colour above.
QColor jobStateTextColor(uint32_t state);
// List sort callback: job records by queue position (0x10002), ascending.
int compareQueuePosition(HLV_CONTAINER* first, HLV_CONTAINER* second);
