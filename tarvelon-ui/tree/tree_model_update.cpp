// CTreeViewModel: the mark-and-sweep update of the rows from a list of
// records, and the removal of rows.
#include <QTreeView>
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "tarvelon-ui/table/row_keys.h"
#include "tarvelon-ui/tree/tree_model.h"

// One group of an update: its record (a copy of the group's first record
// with the name key set to the group value) until a new group row takes it,
// and copies of its records for the group callback and the member rows.
struct CTreeViewModel::GroupUpdate {
  CRowKey value;
  HLV_CONTAINER* record = nullptr;
  HLV_LIST* members = nullptr;

  GroupUpdate(CRowKey groupValue, HLV_CONTAINER* groupRecord)
      : value(std::move(groupValue)), record(groupRecord), members(hlvContainerListCreate()) {}
  GroupUpdate(GroupUpdate&& other) noexcept
      : value(std::move(other.value)), record(std::exchange(other.record, nullptr)),
        members(std::exchange(other.members, nullptr)) {}
  GroupUpdate(const GroupUpdate&) = delete;
  GroupUpdate& operator=(const GroupUpdate&) = delete;
  GroupUpdate& operator=(GroupUpdate&&) = delete;
  ~GroupUpdate() {
    if (record) hlvContainerFree(record);
    hlvContainerListDestroy(members);
  }
};

namespace {

using NodeIndex = std::unordered_map<CRowKey, CTreeNode*>;

// The children by their value under `key`; the first of a value wins, as a
// walk in row order would find it.
NodeIndex indexChildren(const CTreeNode* parent, HLV_CONTAINER_OID key) {
  NodeIndex index;
  index.reserve(parent->children.size());
  for (CTreeNode* child : parent->children)
    if (child->container) index.try_emplace(viewRowKey(child->container, key), child);
  return index;
}

// The group row of a group value (FindGroupNode) and the member row of a
// name within its group (FindChildNode), from the indexes of the rows as
// they stand: null when there is none.
CTreeNode* FindGroupNode(const NodeIndex& groupRows, const CRowKey& groupValue) {
  auto found = groupRows.find(groupValue);
  return found == groupRows.end() ? nullptr : found->second;
}

CTreeNode* FindChildNode(const NodeIndex& memberRows, const CRowKey& name) {
  auto found = memberRows.find(name);
  return found == memberRows.end() ? nullptr : found->second;
}

}  // namespace

QString CTreeViewModel::nameText(HLV_CONTAINER* record) const {
  switch (hlvContainerOidType(nameKey_)) {
    case HLV_TYPE_STRING:
      return QString::fromUtf8(hlvContainerInternalGetStr(record, nameKey_));
    case HLV_TYPE_INT32:
      return QString::number(static_cast<int32_t>(hlvContainerInternalGetUint(record, nameKey_)));
    case HLV_TYPE_UINT32:
      return QString::number(hlvContainerInternalGetUint(record, nameKey_));
    default:
      return QString();
  }
}

HLV_LIST* CTreeViewModel::GetGroupChildren(const GroupUpdate& group) { return group.members; }

std::vector<CTreeViewModel::GroupUpdate> CTreeViewModel::MakeGroupList(HLV_LIST* list) const {
  std::vector<GroupUpdate> groups;
  // Values of other key types never compare equal: each record is a group
  // of its own, and no record is a member of any.
  const bool comparable = viewKeyIsIndexed(groupKey_);
  std::unordered_map<CRowKey, size_t> byValue;
  HLV_LIST_POS pos = nullptr;
  if (!hlvListLock(list)) return groups;
  while (void* item = hlvListNext(list, &pos)) {
    auto* record = static_cast<HLV_CONTAINER*>(item);
    CRowKey value = comparable ? viewRowKey(record, groupKey_) : CRowKey(int64_t{0});
    auto [found, fresh] = comparable ? byValue.try_emplace(value, groups.size())
                                     : std::pair{byValue.end(), true};
    if (fresh) {
      HLV_CONTAINER* groupRecord = _hlvContainerDup(record);
      if (!groupRecord) continue;
      if (const auto* text = std::get_if<std::string>(&value); text && hlvContainerOidType(groupKey_) == HLV_TYPE_STRING)
        hlvContainerSet(groupRecord, nameKey_, text->c_str());
      else if (comparable)
        hlvContainerSet(groupRecord, nameKey_, static_cast<uint32_t>(std::get<int64_t>(value)));
      groups.emplace_back(std::move(value), groupRecord);
    }
    if (!comparable) continue;
    if (HLV_CONTAINER* copy = _hlvContainerDup(record)) hlvListAdd(groups[found->second].members, copy);
  }
  hlvListUnlock(list);
  return groups;
}

CTreeNode* CTreeViewModel::appendNode(CTreeNode* parent, HLV_CONTAINER* record) {
  auto* node = new CTreeNode;
  node->name = nameText(record);
  node->container = record;
  node->parent = parent;
  node->row = static_cast<int>(parent->children.size());
  const QModelIndex parentIndex = indexOf(parent);
  beginInsertRows(parentIndex, node->row, node->row);
  parent->children.push_back(node);
  endInsertRows();
  return node;
}

void CTreeViewModel::UpdateContainerList(HLV_LIST* list) {
  if (!list || hlvListCount(list) == 0) return;
  std::vector<GroupUpdate> groups = MakeGroupList(list);
  MarkAll(root_);
  NodeIndex groupRows;
  if (viewKeyIsIndexed(groupKey_)) groupRows = indexChildren(root_, groupKey_);

  for (GroupUpdate& group : groups) {
    CTreeNode* node = FindGroupNode(groupRows, group.value);
    if (node && node->container) {
      hlvContainerCopy(node->container, group.record);
      const QModelIndex changed = indexOf(node);
      emit dataChanged(changed, changed);
      node->marked = false;
    } else if (!node) {
      node = appendNode(root_, std::exchange(group.record, nullptr));
      if (viewKeyIsIndexed(groupKey_)) groupRows.emplace(group.value, node);
    }
    HLV_LIST* members = GetGroupChildren(group);
    if (groupCallback) groupCallback(node->container, members);
    updateMembers(node, members);
  }
  RemoveMarked(root_);
  groups.clear();
  if (view_) view_->viewport()->update();
}

void CTreeViewModel::updateMembers(CTreeNode* group, HLV_LIST* members) {
  NodeIndex byName = indexChildren(group, nameKey_);
  std::vector<CTreeNode*> added;  // new rows, not in the tree yet
  int firstChanged = -1;
  int lastChanged = -1;
  HLV_LIST_POS pos = nullptr;
  if (hlvListLock(members)) {
    while (void* item = hlvListNext(members, &pos)) {
      auto* record = static_cast<HLV_CONTAINER*>(item);
      CRowKey name = viewRowKey(record, nameKey_);
      CTreeNode* row = FindChildNode(byName, name);
      if (!row) {
        hlvListRemoveCurrent(members, &pos);
        auto* node = new CTreeNode;
        node->name = nameText(record);
        node->container = record;
        added.push_back(node);
        byName.emplace(std::move(name), node);
        continue;
      }
      // A second record of one name overwrites the first one's row.
      hlvContainerCopy(row->container, record);
      row->marked = false;
      if (!row->parent) continue;
      firstChanged = firstChanged < 0 ? row->row : std::min(firstChanged, row->row);
      lastChanged = std::max(lastChanged, row->row);
    }
    hlvListUnlock(members);
  }
  const QModelIndex groupIndex = indexOf(group);
  if (firstChanged >= 0) emit dataChanged(index(firstChanged, 0, groupIndex), index(lastChanged, 0, groupIndex));
  if (added.empty()) return;
  const int first = static_cast<int>(group->children.size());
  beginInsertRows(groupIndex, first, first + static_cast<int>(added.size()) - 1);
  for (CTreeNode* node : added) {
    node->parent = group;
    node->row = static_cast<int>(group->children.size());
    group->children.push_back(node);
  }
  endInsertRows();
}

void CTreeViewModel::Clear() {
  MarkAll(root_);
  RemoveMarked(root_);
}

void CTreeViewModel::MarkAll(CTreeNode* node) {
  node->marked = true;
  for (CTreeNode* child : node->children) MarkAll(child);
}

void CTreeViewModel::RemoveMarked(CTreeNode* node) {
  std::vector<CTreeNode*>& children = node->children;
  size_t i = 0;
  while (i < children.size()) {
    if (!children[i]->marked) {
      RemoveMarked(children[i]);
      ++i;
      continue;
    }
    size_t last = i;
    while (last + 1 < children.size() && children[last + 1]->marked) ++last;
    removeRun(node, static_cast<int>(i), static_cast<int>(last));
  }
}

void CTreeViewModel::removeRun(CTreeNode* parent, int first, int last) {
  // A group goes with its subtree in this one notification.
  beginRemoveRows(indexOf(parent), first, last);
  std::vector<CTreeNode*>& children = parent->children;
  std::vector<CTreeNode*> gone(children.begin() + first, children.begin() + last + 1);
  children.erase(children.begin() + first, children.begin() + last + 1);
  for (size_t i = static_cast<size_t>(first); i < children.size(); ++i) children[i]->row = static_cast<int>(i);
  endRemoveRows();
  for (CTreeNode* node : gone) delete node;
}
