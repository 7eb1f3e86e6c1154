/*
 * Builds the folder tree of an archive's stored names on demand. The directory part of each name
 * is walked component by component from a start node (the root, a drive, or a server and share),
 * and missing nodes are created along the way. Nodes are matched by case-folded text in hashes
 * kept per parent, so names differing only in letter case share one node. Every new node takes the
 * next folder id and is registered in FNodeById. FolderIdForPath caches the id found for each
 * directory string, and Clear resets all maps and the id counter, so a recreated root gets id 1.
 */
#include "lists/folder_tree.h"

#include "support/stored_path.h"
#include "translation/text_lookup.h"

namespace zindora::desktop {

namespace {

// Stored names separate their folders as the box format does.
constexpr QChar kSeparator(kStoredSeparator);

// The folder part of a stored name with its trailing separator ("" at the root).
QString DirectoryPart(const QString& StoredName) {
  // The directory part ends at the last separator or the last colon, so "C:a.txt" gives "C:" and a
  // bare "a.txt" gives "".
  const qsizetype End = std::max(StoredName.lastIndexOf(kSeparator), StoredName.lastIndexOf(u':'));
  return StoredName.left(End + 1);
}

}  // namespace

void TFolderTree::Clear(const std::optional<QString>& RootText) {
  FSelected = nullptr;
  FNodeById.clear();
  FIdByDirectory.clear();
  FTopLevelByFoldedText.clear();
  FTopLevel.clear();
  FNextFolderId = 1;
  // Without RootText no root exists, and FolderIdForPath then returns 1 for every name.
  if (RootText) FSelected = AddNode(nullptr, TFolderKind::Root, *RootText);
}

TFolderNode* TFolderTree::AddNode(TFolderNode* Parent, TFolderKind Kind, const QString& Text) {
  auto Node = std::make_unique<TFolderNode>(Kind, Text, FNextFolderId++, Parent);
  TFolderNode* Added = Node.get();
  FNodeById.insert(Added->FolderId(), Added);
  // The root keeps its own slot: a drive named like the archive is still a drive.
  if (Parent != nullptr) {
    Parent->FChildByFoldedText.insert(Text.toCaseFolded(), Added);
    Parent->FChildren.push_back(std::move(Node));
  } else {
    if (Kind != TFolderKind::Root) FTopLevelByFoldedText.insert(Text.toCaseFolded(), Added);
    FTopLevel.push_back(std::move(Node));
  }
  return Added;
}

TFolderNode* TFolderTree::FindOrAdd(TFolderNode* Parent, TFolderKind Kind, const QString& Text) {
  const QHash<QString, TFolderNode*>& Index = Parent != nullptr ? Parent->FChildByFoldedText : FTopLevelByFoldedText;
  // Matching by case-folded text means "Docs" and "DOCS" under one parent both reach the node
  // created first, which keeps its own spelling.
  if (TFolderNode* Found = Index.value(Text.toCaseFolded(), nullptr)) return Found;
  return AddNode(Parent, Kind, Text);
}

TFolderNode* TFolderTree::StartNodeFor(QString& Directory) {
  // The drive is the first two characters, such as "D:"; they are cut from Directory, leaving the
  // rest for WalkToFolder.
  if (Directory.size() >= 2 && Directory[1] == u':') {
    const QString Drive = Directory.left(2);
    Directory.remove(0, 2);
    return FindOrAdd(nullptr, TFolderKind::Drive, Drive);
  }
  // Any other directory, such as a plain relative one, starts at the root.
  if (!Directory.startsWith(QStringLiteral("\\\\"))) return Root();

  // "\\server\share\rest": the drive part ends before the separator after the share.
  const qsizetype AfterServer = Directory.indexOf(kSeparator, 2);
  const qsizetype AfterShare = AfterServer < 0 ? -1 : Directory.indexOf(kSeparator, AfterServer + 1);
  // With no separator after the share, the whole string is the prefix and nothing is left to walk.
  const QString Prefix = AfterShare < 0 ? Directory : Directory.left(AfterShare);
  Directory.remove(0, Prefix.size());
  const QString ServerAndShare = Prefix.mid(2);
  const qsizetype Split = ServerAndShare.indexOf(kSeparator);
  const QString Server = Split < 0 ? ServerAndShare : ServerAndShare.left(Split);
  QString Share = Split < 0 ? QString() : ServerAndShare.mid(Split + 1);
  if (Share.endsWith(kSeparator)) Share.chop(1);

  TFolderNode* ServerNode = FindOrAdd(nullptr, TFolderKind::Server, Server);
  // A server with no share name makes the server node itself the start node.
  return Share.isEmpty() ? ServerNode : FindOrAdd(ServerNode, TFolderKind::Share, Share);
}

std::int32_t TFolderTree::FolderIdForPath(const QString& StoredName) {
  const QString StoredDirectory = DirectoryPart(StoredName);
  // A name without a directory part belongs to folder 1, as does every name while no root exists.
  if (StoredDirectory.isEmpty() || Root() == nullptr) return 1;
  // The cache is keyed by the exact directory string, so each letter-case variant is walked once,
  // and all variants resolve to the same node's id.
  if (const auto Known = FIdByDirectory.constFind(StoredDirectory); Known != FIdByDirectory.cend()) return *Known;
  const std::int32_t FolderId = WalkToFolder(StoredDirectory);
  FIdByDirectory.insert(StoredDirectory, FolderId);
  return FolderId;
}

std::int32_t TFolderTree::WalkToFolder(QString Directory) {
  TFolderNode* Node = StartNodeFor(Directory);
  if (Directory.startsWith(kSeparator)) Directory.remove(0, 1);
  while (!Directory.isEmpty()) {
    const qsizetype Split = Directory.indexOf(kSeparator);
    const QString Component = Split < 0 ? Directory : Directory.left(Split);
    // The rest is trimmed after each component, so whitespace following a separator is dropped.
    Directory = Split < 0 ? QString() : Directory.mid(Split + 1).trimmed();
    // A doubled separator names no folder.
    if (!Component.isEmpty()) Node = FindOrAdd(Node, TFolderKind::Folder, Component);
  }
  return Node->FolderId();
}

TFolderNode* TFolderTree::ChildNamed(const TFolderNode& Parent, const QString& Text) {
  TFolderNode* Candidate = Parent.FChildByFoldedText.value(Text.toCaseFolded(), nullptr);
  // Unlike FindOrAdd, this also requires the letter case to match exactly.
  return Candidate != nullptr && Candidate->Text() == Text ? Candidate : nullptr;
}

// Collects the ancestors below the top-level node, each followed by the separator, without the
// node's own text; a top-level node and its direct children give "".
QString TFolderTree::PathBelowTop(const TFolderNode& Node) {
  QString Path;
  for (const TFolderNode* Ancestor = Node.Parent(); Ancestor != nullptr && Ancestor->Parent() != nullptr;
       Ancestor = Ancestor->Parent())
    Path.prepend(Ancestor->Text() + kSeparator);
  return Path;
}

namespace {

constexpr int kBoxRootText = 3010;
constexpr char16_t kChineseBoxRoot[] = u"压缩箱";

}  // namespace

QString BoxPathRoot() {
  const QString Root = TextById(kBoxRootText);
  // When the text table has no entry for the root text, the built-in name is used.
  return Root.isEmpty() ? QString::fromUtf16(kChineseBoxRoot) : Root;
}

bool IsBoxPath(const QString& Text) {
  // Both the translated root and the built-in one mark a box path, so a path made under another
  // language still matches.
  return Text.contains(BoxPathRoot()) || Text.contains(QString::fromUtf16(kChineseBoxRoot));
}

QString TFolderTree::BoxPathText(const TFolderNode& Node) {
  QString Path = Node.Text();
  for (const TFolderNode* Ancestor = Node.Parent(); Ancestor != nullptr; Ancestor = Ancestor->Parent())
    Path.prepend(Ancestor->Text() + kSeparator);
  return Path;
}

}  // namespace zindora::desktop
