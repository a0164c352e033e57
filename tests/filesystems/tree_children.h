// The child items of a tree item, in the tree's order, for tests that
// walk what a parse put into the tree.
#pragma once

#include "wizard/controls/check_tree_ctrl.h"

#include <vector>

inline std::vector<HTREEITEM> TreeChildrenOf(CCheckTreeCtrl& tree, HTREEITEM item)
{
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child))
        children.push_back(child);
    return children;
}
