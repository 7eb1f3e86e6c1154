// The folder model of the box view: the archive stores a flat list of
// entries whose names carry "\"-separated paths; this tree turns those paths
// into folders, gives each folder a number and remembers which folder is the
// current one. It is never shown.
//
// Top-level nodes: the root (named after the archive file, folder id 1) and,
// beside it, one node per drive ("C:") and per server ("server", with its
// shares as children) for entries stored with such a prefix. Names are
// matched case-insensitively, so "a\x.txt" and "A\y.txt" share a folder.
// Folder ids restart at 1 whenever the tree is cleared.
//
//   TFolderTree Tree;
//   Tree.Clear(QStringLiteral("box.diz"));
//   const std::int32_t Id = Tree.FolderIdForPath(QStringLiteral("docs\\a.txt"));
//   Tree.Select(Tree.NodeById(Id));
#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zindora::desktop {

enum class TFolderKind { Root, Folder, Drive, Server, Share };

class TFolderNode {
 public:
  TFolderNode(TFolderKind Kind, QString Text, std::int32_t FolderId, TFolderNode* Parent)
      : FKind(Kind), FText(std::move(Text)), FFolderId(FolderId), FParent(Parent) {}

  [[nodiscard]] TFolderKind Kind() const { return FKind; }
  [[nodiscard]] const QString& Text() const { return FText; }
  [[nodiscard]] std::int32_t FolderId() const { return FFolderId; }
  // Null for a top-level node.
  [[nodiscard]] TFolderNode* Parent() const { return FParent; }
  // In the order they were created.
  [[nodiscard]] const std::vector<std::unique_ptr<TFolderNode>>& Children() const { return FChildren; }

 private:
  friend class TFolderTree;
  TFolderKind FKind;
  QString FText;
  std::int32_t FFolderId;
  TFolderNode* FParent;
  std::vector<std::unique_ptr<TFolderNode>> FChildren;
  // Children by case-folded text: a folder of thousands of sub-folders is
  // filled without a linear search per entry.
  QHash<QString, TFolderNode*> FChildByFoldedText;
};

class TFolderTree {
 public:
  // Empties the tree. With a root text (an archive is open) the root node is
  // added, selected, with folder id 1.
  void Clear(const std::optional<QString>& RootText);

  // The id the next new node gets.
  [[nodiscard]] std::int32_t NextFolderId() const { return FNextFolderId; }
  [[nodiscard]] TFolderNode* Root() const { return FTopLevel.empty() ? nullptr : FTopLevel.front().get(); }
  [[nodiscard]] const std::vector<std::unique_ptr<TFolderNode>>& TopLevel() const { return FTopLevel; }
  [[nodiscard]] TFolderNode* NodeById(std::int32_t FolderId) const { return FNodeById.value(FolderId, nullptr); }

  // The current folder (null when the tree is empty).
  [[nodiscard]] TFolderNode* Selected() const { return FSelected; }
  void Select(TFolderNode* Node) { FSelected = Node; }

  // The folder id of a stored entry name ("docs\a.txt", "C:\docs\f.txt",
  // "\\server\share\f.txt"), creating the folders it names on first use.
  // Names without a folder part belong to the root, id 1.
  std::int32_t FolderIdForPath(const QString& StoredName);

  // The child of Parent whose text is exactly Text, or null.
  [[nodiscard]] static TFolderNode* ChildNamed(const TFolderNode& Parent, const QString& Text);
  // The path of the folder that holds Node, below the top-level node, each
  // component followed by "\" ("docs\" for docs\old; "" for a child of the root).
  [[nodiscard]] static QString PathBelowTop(const TFolderNode& Node);
  // The path the user sees for a folder: the texts from the top-level node
  // down, "压缩箱\docs\old" for docs\old in a box whose root is "压缩箱",
  // "压缩箱" for that root.
  [[nodiscard]] static QString BoxPathText(const TFolderNode& Node);

 private:
  TFolderNode* AddNode(TFolderNode* Parent, TFolderKind Kind, const QString& Text);
  TFolderNode* FindOrAdd(TFolderNode* Parent, TFolderKind Kind, const QString& Text);
  // The top-level node a directory's drive part leads to; Directory loses
  // that part.
  TFolderNode* StartNodeFor(QString& Directory);
  // The id of the folder a non-empty folder part names, creating its nodes.
  std::int32_t WalkToFolder(QString Directory);

  std::vector<std::unique_ptr<TFolderNode>> FTopLevel;
  QHash<QString, TFolderNode*> FTopLevelByFoldedText;
  QHash<std::int32_t, TFolderNode*> FNodeById;
  // Folder ids of the folder parts seen so far, exactly as stored: most
  // entries share their folder with others, and a lookup here spares the
  // walk through the tree.
  QHash<QString, std::int32_t> FIdByDirectory;
  TFolderNode* FSelected = nullptr;
  std::int32_t FNextFolderId = 1;
};

// The folder id of an archive's root.
inline constexpr std::int32_t kRootFolderId = 1;

// The first part of a box path as the box button names it ("压缩箱",
// "Box"); the Chinese name where no table is installed.
[[nodiscard]] QString BoxPathRoot();
// Whether Text is a box path: it holds the root of the current language or
// the Chinese one (a path history kept from a run in Chinese).
[[nodiscard]] bool IsBoxPath(const QString& Text);

}  // namespace zindora::desktop
