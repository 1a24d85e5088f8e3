// The types that cross from worker threads to the GUI thread in queued
// signals. Records stay opaque: Qt carries the pointers and never looks
// inside.
#pragma once

#include <QMetaType>

#include "tarvelon-ui/table/view_column.h"  // declares HLV_CONTAINER* and HLV_LIST* opaque

struct HLV_IMG_LIST;
struct HLV_SSL;

Q_DECLARE_OPAQUE_POINTER(HLV_IMG_LIST*)
Q_DECLARE_OPAQUE_POINTER(HLV_SSL*)

// Registers the records, the status enumerations and the "u_int" and
// "UINT64" names; repeating it is harmless. GUI thread, before any worker
// emits.
void shellRegisterQueuedTypes();
