// The display rules of a job record (CLOUD_JOB) in every job view of the
// client: the queue tab's table and shot tree, and the job lists of the
// other job windows. The views ask these callbacks for the roles they do not
// answer themselves.
//
// Threads: GUI thread (they read g_sessionCid and g_serverTime). They keep
// no state and only read the row's container.
#pragma once

#include <QModelIndex>
#include <QVariant>

#include "halvex/container/container.h"
#include "tarvelon-ui/table/view_column.h"

struct HLV_LIST;
class QTableView;
class QTreeView;

// Roles the rules answer: display, decoration, font, text colour and the
// painted progress (CTableViewModel::kProgressRole); nothing for others.
QVariant jobQueueCellData(HLV_CONTAINER* job, bool group, CViewColumn* column, const QModelIndex& index, int role);
// The flat tables' callback: the State cell's background, else the cell rules.
QVariant jobTableRowData(QTableView* view, HLV_CONTAINER* job, CViewColumn* column, const QModelIndex& index,
                         int role, void* user);
// The trees' callback: the same with the tree's row background.
QVariant jobTreeRowData(QTreeView* view, HLV_CONTAINER* job, bool group, CViewColumn* column,
                        const QModelIndex& index, int role, void* user);
// The trees' group callback: a shot row's state, mean progress, summed
// credits, latest submit time, and no per-job texts.
void jobShotSummary(HLV_CONTAINER* group, HLV_LIST* members);

// The display text of the State column of a job row.
QString jobStateText(HLV_CONTAINER* job);
