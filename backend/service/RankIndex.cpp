/*
 * Keeps players in leaderboard order in a treap: a search tree by Before and a heap by random
 * priority, with subtree sizes that turn a walk down into a rank or a position. Nodes are named by
 * their index in nodes_, and nodeOfPid_ leads from a pid to its node. Rebuild makes the tree in
 * one pass from sorted players; Apply changes it one player at a time through Split and Merge.
 * Whatever changes a node's children must call Update on it afterwards, from the bottom up, or the
 * counts go wrong.
 */
#include "RankIndex.h"

#include <algorithm>

namespace eggfall::backend {

namespace {

// Leaderboard order: score down, then who reached it first, then pid so that
// keys are unique. Nodes and player keys both carry these three fields.
template <typename Entry>
bool Before(const Entry& a, const Entry& b) {
  if (a.score != b.score) {
    return a.score > b.score;
  }
  if (a.reachedSeq != b.reachedSeq) {
    return a.reachedSeq < b.reachedSeq;
  }
  return a.pid < b.pid;
}

}  // namespace

// With a fixed seed the same calls in the same order draw the same priorities and so build the
// same tree.
RankIndex::RankIndex() : random_(0x5eed) {}

// Relies on both children's sizes being right already.
void RankIndex::Update(std::uint32_t node) {
  Node& n = nodes_[node];
  n.size = 1 + SizeOf(n.left) + SizeOf(n.right);
}

// Follows one path down. A node before the pivot keeps its left subtree, and its right link
// receives what the lower split finds to be before the pivot too; otherwise the mirror image. The
// out references may be links inside nodes_, so the array must not grow during the call.
void RankIndex::Split(std::uint32_t tree, const Node& pivot, std::uint32_t& before,
                      std::uint32_t& rest) {
  if (tree == kNone) {
    before = rest = kNone;
    return;
  }
  if (Before(nodes_[tree], pivot)) {
    Split(nodes_[tree].right, pivot, nodes_[tree].right, rest);
    before = tree;
  } else {
    Split(nodes_[tree].left, pivot, before, nodes_[tree].left);
    rest = tree;
  }
  Update(tree);
}

// Every key in `left` must come before every key in `right`, since keys are not compared here. The
// root with the higher priority stays on top, which keeps the heap order.
std::uint32_t RankIndex::Merge(std::uint32_t left, std::uint32_t right) {
  if (left == kNone) {
    return right;
  }
  if (right == kNone) {
    return left;
  }
  if (nodes_[left].priority >= nodes_[right].priority) {
    nodes_[left].right = Merge(nodes_[left].right, right);
    Update(left);
    return left;
  }
  nodes_[right].left = Merge(left, nodes_[right].left);
  Update(right);
  return right;
}

// The node must stand alone, with no children and size 1, as Apply's new nodes and Erase leave it.
void RankIndex::Insert(std::uint32_t node) {
  std::uint32_t before;
  std::uint32_t rest;
  Split(root_, nodes_[node], before, rest);
  root_ = Merge(Merge(before, node), rest);
}

// `tree` must not be empty. The first node is the leftmost one; its right subtree takes its place,
// and the sizes are corrected on the way back up.
std::uint32_t RankIndex::RemoveFirst(std::uint32_t tree) {
  if (nodes_[tree].left == kNone) {
    return nodes_[tree].right;
  }
  nodes_[tree].left = RemoveFirst(nodes_[tree].left);
  Update(tree);
  return tree;
}

void RankIndex::Erase(std::uint32_t node) {
  // Keys are unique (pid breaks ties), so the node is exactly the first of
  // the part that is not before it.
  std::uint32_t before;
  std::uint32_t rest;
  Split(root_, nodes_[node], before, rest);
  rest = RemoveFirst(rest);
  nodes_[node].left = nodes_[node].right = kNone;
  nodes_[node].size = 1;
  root_ = Merge(before, rest);
}

void RankIndex::Rebuild(std::vector<PlayerKey> players) {
  nodes_.clear();
  nodeOfPid_.clear();
  root_ = kNone;
  // A lambda, not a function pointer, so the comparison inlines into the sort.
  std::sort(players.begin(), players.end(),
            [](const PlayerKey& a, const PlayerKey& b) { return Before(a, b); });
  // Leaves room for newcomers before the array has to be moved: 800 players reserve 800 + 100 + 16
  // = 916 nodes.
  nodes_.reserve(players.size() + players.size() / 8 + 16);
  std::uint32_t maxPid = 0;
  for (const PlayerKey& p : players) {
    maxPid = std::max(maxPid, p.pid);
  }
  nodeOfPid_.assign(players.empty() ? 0 : static_cast<std::size_t>(maxPid) + 1, kNone);

  // Players arrive in key order, so the treap is built as a Cartesian tree in
  // one pass: the right spine lives on a stack.
  std::vector<std::uint32_t> spine;
  for (const PlayerKey& p : players) {
    // The players are sorted by now, so the first entry of a pid is its best one.
    if (nodeOfPid_[p.pid] != kNone) {
      continue;  // a duplicate pid would corrupt the tree; keep the first
    }
    std::uint32_t index = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back(
        {p.reachedSeq, p.score, p.pid, kNone, kNone, 1, static_cast<std::uint32_t>(random_())});
    nodeOfPid_[p.pid] = index;
    std::uint32_t last = kNone;
    // Nodes of lower priority leave the spine and end up under the new one, the last one popped
    // being their top. With priorities 9, 5, 7 the third node pops the 5, takes it as left child
    // and becomes the right child of the 9.
    while (!spine.empty() && nodes_[spine.back()].priority < nodes_[index].priority) {
      last = spine.back();
      spine.pop_back();
    }
    nodes_[index].left = last;
    if (!spine.empty()) {
      nodes_[spine.back()].right = index;
    }
    spine.push_back(index);
  }
  if (nodes_.empty()) {
    return;
  }
  // The bottom of the spine was never popped, so it has the highest priority and is the root.
  root_ = spine.front();
  // Sizes bottom-up: children always sit at lower depth in a post-order walk.
  std::vector<std::pair<std::uint32_t, bool>> stack{{root_, false}};
  while (!stack.empty()) {
    auto [node, childrenDone] = stack.back();
    stack.pop_back();
    if (childrenDone) {
      Update(node);
      continue;
    }
    stack.push_back({node, true});
    if (nodes_[node].left != kNone) {
      stack.push_back({nodes_[node].left, false});
    }
    if (nodes_[node].right != kNone) {
      stack.push_back({nodes_[node].right, false});
    }
  }
}

bool RankIndex::Apply(const PlayerKey& key) {
  if (key.pid >= nodeOfPid_.size()) {
    // Grows by a quarter at least, so that rising pids do not resize the table each time: pid 1000
    // in a table of 1000 makes it 1266 long.
    nodeOfPid_.resize(std::max<std::size_t>(key.pid + 1, nodeOfPid_.size() * 5 / 4 + 16), kNone);
  }
  std::uint32_t node = nodeOfPid_[key.pid];
  if (node == kNone) {
    node = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back({key.reachedSeq, key.score, key.pid, kNone, kNone, 1,
                      static_cast<std::uint32_t>(random_())});
    nodeOfPid_[key.pid] = node;
    Insert(node);
    return true;
  }
  // An equal score changes nothing either, so the earlier reachedSeq stays.
  if (key.score <= nodes_[node].score) {
    return false;
  }
  // Erase finds the node by its key, so it has to run before the score and reachedSeq are
  // overwritten.
  Erase(node);
  nodes_[node].score = key.score;
  nodes_[node].reachedSeq = key.reachedSeq;
  Insert(node);
  return true;
}

std::optional<PlayerKey> RankIndex::Find(std::uint32_t pid) const {
  if (pid >= nodeOfPid_.size() || nodeOfPid_[pid] == kNone) {
    return std::nullopt;
  }
  const Node& n = nodes_[nodeOfPid_[pid]];
  return PlayerKey{n.pid, n.score, n.reachedSeq};
}

// A node above `score` counts together with its whole left subtree, and the walk goes on to the
// right. With scores 90, 80, 80, 70 the count for 80 is 1 and for 70 it is 3.
std::int64_t RankIndex::CountAbove(std::int32_t score) const {
  std::int64_t above = 0;
  std::uint32_t walk = root_;
  while (walk != kNone) {
    const Node& n = nodes_[walk];
    if (n.score > score) {
      above += 1 + SizeOf(n.left);
      walk = n.right;
    } else {
      walk = n.left;
    }
  }
  return above;
}

std::optional<std::size_t> RankIndex::PositionOf(std::uint32_t pid) const {
  if (pid >= nodeOfPid_.size() || nodeOfPid_[pid] == kNone) {
    return std::nullopt;
  }
  const Node& target = nodes_[nodeOfPid_[pid]];
  std::size_t before = 0;
  std::uint32_t walk = root_;
  while (walk != kNone) {
    const Node& n = nodes_[walk];
    if (n.pid == target.pid) {
      return before + SizeOf(n.left);
    }
    // The walk goes right past this node, so it and its left subtree all come before the target.
    if (Before(n, target)) {
      before += 1 + SizeOf(n.left);
      walk = n.right;
    } else {
      walk = n.left;
    }
  }
  return std::nullopt;  // cannot happen: every indexed pid is in the tree
}

// The first loop goes down to the entry at position `skip`, stacking just the nodes still to be
// listed. With 3 nodes on the left and a skip of 5, the left part and the node itself are passed
// over, and the right subtree is searched with a skip of 1.
void RankIndex::Collect(std::uint32_t tree, std::size_t skip, std::size_t limit,
                        std::vector<PlayerKey>& out) const {
  // Iterative in-order walk that skips whole subtrees before `skip`.
  std::vector<std::uint32_t> stack;
  std::uint32_t walk = tree;
  while (walk != kNone) {
    std::size_t leftSize = SizeOf(nodes_[walk].left);
    if (skip < leftSize) {
      stack.push_back(walk);
      walk = nodes_[walk].left;
    } else if (skip == leftSize) {
      stack.push_back(walk);
      break;
    } else {
      skip -= leftSize + 1;
      walk = nodes_[walk].right;
    }
  }
  while (!stack.empty() && out.size() < limit) {
    std::uint32_t node = stack.back();
    stack.pop_back();
    const Node& n = nodes_[node];
    out.push_back({n.pid, n.score, n.reachedSeq});
    // The next entry in order is the leftmost node of the right subtree; its ancestors there wait
    // on the stack.
    for (std::uint32_t child = n.right; child != kNone; child = nodes_[child].left) {
      stack.push_back(child);
    }
  }
}

std::vector<PlayerKey> RankIndex::Page(std::size_t start, std::size_t limit) const {
  std::vector<PlayerKey> page;
  if (start >= size() || limit == 0) {
    return page;
  }
  // `start` is below size() here, so the subtraction cannot wrap, and a huge limit reserves no
  // more than the entries left.
  page.reserve(std::min(limit, size() - start));
  Collect(root_, start, limit, page);
  return page;
}

std::size_t RankIndex::MemoryBytes() const {
  return nodes_.capacity() * sizeof(Node) + nodeOfPid_.capacity() * sizeof(std::uint32_t);
}

}  // namespace eggfall::backend
