/*
 * Turns designed property texts of the form "#909:Add" into per-object records of (property name,
 * id) and puts the default text in their place. It later finds an object's record by name and
 * occurrence, and a window's record by name.
 */
#include "translation/recorded_texts.h"

#include <QMetaProperty>

#include <algorithm>

namespace zindora::desktop {

// Rejected are texts of three characters or fewer, texts without a leading '#' and texts whose
// colon sits before index 2: "#909:Add" gives id 909 and "Add". An id that is not a number still
// parses, as id 0.
std::optional<TDesignText> ParseDesignText(const QString& Value) {
  const qsizetype Colon = Value.indexOf(u':');
  if (Value.size() <= 3 || !Value.startsWith(u'#') || Colon < 2) return std::nullopt;
  bool IsNumber = false;
  const int Id = QStringView(Value).mid(1, Colon - 1).toInt(&IsNumber);
  return TDesignText{IsNumber ? Id : 0, Value.mid(Colon + 1)};
}

namespace {

// The object name identifies the object's record, and a style sheet is code
// whose id selectors ("#btnOk:hover") read like designed texts.
bool IsInterfaceText(const QMetaProperty& Property) {
  return Property.metaType().id() == QMetaType::QString && Property.isWritable() &&
         qstrcmp(Property.name(), "objectName") != 0 && qstrcmp(Property.name(), "styleSheet") != 0;
}

}  // namespace

void TXXComponent::Record(QObject& Object) {
  const QMetaObject& Meta = *Object.metaObject();
  for (int Index = 0; Index < Meta.propertyCount(); ++Index) {
    const QMetaProperty Property = Meta.property(Index);
    if (!IsInterfaceText(Property)) continue;
    const auto Design = ParseDesignText(Property.read(&Object).toString());
    if (!Design) continue;
    Add({QString::fromLatin1(Property.name()), Design->Id});
    // Until a language is written, the object shows the default text rather than the raw "#id:"
    // form.
    Property.write(&Object, Design->DefaultText);
  }
}

void TXXComponent::WriteProperty(QObject& Object, const QString& Name, const QString& Value) {
  const QMetaObject& Meta = *Object.metaObject();
  const int Index = Meta.indexOfProperty(Name.toLatin1().constData());
  // A name the object has no property of is passed over.
  if (Index >= 0) Meta.property(Index).write(&Object, Value);
}

const TXXComponent* TXXForm::Find(const QString& Name, int Occurrence) const {
  for (const TXXComponent& Component : FComponents)
    if (Component.Name() == Name && Occurrence-- == 0) return &Component;
  return nullptr;
}

const TXXForm* TXXForms::Find(const QString& Name) const {
  const auto Found =
      std::find_if(FForms.begin(), FForms.end(), [&Name](const TXXForm& Form) { return Form.Name() == Name; });
  return Found == FForms.end() ? nullptr : &*Found;
}

}  // namespace zindora::desktop
