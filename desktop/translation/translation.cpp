/*
 * Holds the chosen language's table and a record of each window's designed texts, and writes the
 * table over those texts. Recording and translating walk a window's owned objects in the same
 * depth-first order and match objects to records by name and occurrence. The free functions
 * resolve the language setting, keep the one service, and at start wire it into TextById and Qt's
 * own texts.
 */
#include "translation/translation.h"

#include "translation/text_lookup.h"

#include "toolkit_language.h"
#include "translation/item_lists.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSettings>

#include <vector>

namespace zindora::desktop {

namespace {

bool IsForm(const QWidget& Widget) {
  const Qt::WindowType Type = Widget.windowType();
  // Popups, tool tips and the desktop widget are windows to Qt but are not forms.
  return Widget.isWindow() && Type != Qt::Popup && Type != Qt::ToolTip && Type != Qt::Desktop;
}

std::vector<QWidget*> ApplicationForms() {
  std::vector<QWidget*> Forms;
  for (QWidget* Widget : QApplication::topLevelWidgets())
    if (IsForm(*Widget)) Forms.push_back(Widget);
  return Forms;
}

// Depth first, each object before its children, in the order of creation.
// Guarded: writing a text may delete objects further on (a text edit's new
// text replaces its document's frames).
void AppendComponents(const QObject& Owner, std::vector<QPointer<QObject>>& Components) {
  for (QObject* Child : Owner.children()) {
    // A child window is skipped along with its children, because it is recorded as a form of its
    // own.
    if (Child->isWidgetType() && IsForm(*static_cast<QWidget*>(Child))) continue;
    Components.push_back(Child);
    AppendComponents(*Child, Components);
  }
}

std::vector<QPointer<QObject>> FormComponents(const QWidget& Form) {
  std::vector<QPointer<QObject>> Components;
  AppendComponents(Form, Components);
  return Components;
}

}  // namespace

void TTranslation::LoadLanguage(TLanguage Language) { FTable.Load(TextTablePath(TableLanguage(Language))); }

void TTranslation::CollectForms() {
  FForms.emplace();
  for (QWidget* Form : ApplicationForms()) {
    TXXForm Record(Form->objectName());
    Record.OwnProperties().Record(*Form);
    for (QObject* Component : FormComponents(*Form)) {
      // A guarded pointer turns null when recording an earlier object has deleted this one.
      if (Component == nullptr) continue;
      TXXComponent ComponentRecord(Component->objectName());
      ComponentRecord.Record(*Component);
      Record.Add(std::move(ComponentRecord));
    }
    FForms->Add(std::move(Record));
  }
}

void TTranslation::TranslateForm(QWidget& Form) const {
  // Forms are found by object name, so windows that share a name all take the first such window's
  // record.
  const TXXForm* Record = FForms ? FForms->Find(Form.objectName()) : nullptr;
  if (!Record) return;
  const auto Text = [this](int Id) { return TextById(Id); };
  Record->OwnProperties().Apply(Form, Text);
  QHash<QString, int> Seen;
  for (QObject* Component : FormComponents(Form)) {
    if (Component == nullptr) continue;
    const QString Name = Component->objectName();
    // Seen counts each name's objects so far, so the third object with an empty name takes the
    // third record with an empty name. Objects made since CollectForms shift that matching for
    // their name.
    if (const TXXComponent* ComponentRecord = Record->Find(Name, Seen[Name]++))
      ComponentRecord->Apply(*Component, Text);
  }
  QEvent Refill(RefillItemListsEvent());
  // The event is sent, not posted, so the lists are refilled before TranslateForm returns.
  QCoreApplication::sendEvent(&Form, &Refill);
}

void TTranslation::TranslateAllForms() const {
  if (!FForms) return;
  for (QWidget* Form : ApplicationForms()) TranslateForm(*Form);
}

void TTranslation::SetLanguage(TLanguage Language) {
  LoadLanguage(Language);
  TranslateAllForms();
}

TLanguage TableLanguage(TLanguage Language) {
  if (Language == lgAutomatic) Language = SystemLanguage();
  return Language == lgChinese ? lgChinese : lgEnglish;
}

QString TextTablePath(TLanguage Language) {
  return TableLanguage(Language) == lgChinese ? QStringLiteral(":/texts/chinese.txt")
                                              : QStringLiteral(":/texts/english.txt");
}

TLanguage LanguageOfSetting(const QString& Setting) {
  // Trimmed and lower-cased, so " English " counts; "chinese" falls to the default.
  const QString Name = Setting.trimmed().toLower();
  if (Name == u"english") return lgEnglish;
  if (Name == u"automatic") return lgAutomatic;
  return lgChinese;
}

TLanguage LanguageSetting() {
  return LanguageOfSetting(
      QSettings(QStringLiteral("Zindora"), QStringLiteral("Zindora")).value(QStringLiteral("Language")).toString());
}

TTranslation& Translation() {
  static TTranslation Service;
  return Service;
}

QString TranslatedText(int Id) { return Translation().TextById(Id); }

void UseLanguage(TLanguage Language) {
  SetTextSource(TranslatedText);
  // A missing Qt catalogue is not treated as an error: Qt's texts stay English.
  UseToolkitLanguage(Language);
  Translation().LoadLanguage(Language);
}

void TranslateProgram(TLanguage Language) {
  UseLanguage(Language);
  // The table is already loaded; CollectForms records the designs and puts in their defaults
  // before the table is written over them.
  Translation().CollectForms();
  Translation().TranslateAllForms();
}

}  // namespace zindora::desktop
