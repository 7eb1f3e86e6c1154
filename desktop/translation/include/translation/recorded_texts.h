// The designed texts of the windows, recorded so that any language can be
// written over them later.
//
// A designed text is a string property whose value reads "#" + id + ":" +
// default text ("#909:Add"). Recording an object walks its string
// properties through Qt's meta-object, notes (property name, id) for each
// designed text and puts the default text in its place. A window (form)
// keeps the record of its own properties and one record per object it owns;
// the collection holds one record per window. Windows and objects are told
// apart by their object names.
#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace zindora::desktop {

// The id and default text of a designed text.
struct TDesignText {
  int Id = 0;
  QString DefaultText;
};

// A value longer than three characters that starts with "#" and has its
// first ":" at the third character or later is a designed text. The id is
// the decimal number between "#" and ":" (0 when it is not one); the default
// text is everything after the ":".
[[nodiscard]] std::optional<TDesignText> ParseDesignText(const QString& Value);

struct TXXProperty {
  QString PropertyName;
  int TextId = 0;
};

class TXXComponent {
 public:
  explicit TXXComponent(QString ComponentName) : FName(std::move(ComponentName)) {}

  [[nodiscard]] const QString& Name() const { return FName; }
  [[nodiscard]] int Count() const { return static_cast<int>(FProperties.size()); }
  [[nodiscard]] const TXXProperty& Item(int Index) const { return FProperties.at(static_cast<size_t>(Index)); }
  void Add(TXXProperty Property) { FProperties.push_back(std::move(Property)); }

  // Records the designed texts of Object's string properties (its object
  // name and style sheet excepted) and writes their default texts in.
  void Record(QObject& Object);

  // Writes the text of each recorded id into Object's property of the same
  // name, where Text gives one and the property still exists.
  template <typename TextOfId>
  void Apply(QObject& Object, const TextOfId& Text) const {
    for (const TXXProperty& Property : FProperties) {
      const QString Translated = Text(Property.TextId);
      if (!Translated.isEmpty()) WriteProperty(Object, Property.PropertyName, Translated);
    }
  }

 private:
  static void WriteProperty(QObject& Object, const QString& Name, const QString& Value);

  QString FName;
  std::vector<TXXProperty> FProperties;
};

class TXXForm {
 public:
  explicit TXXForm(QString FormName) : FName(std::move(FormName)), FOwnProperties(FName) {}

  [[nodiscard]] const QString& Name() const { return FName; }
  [[nodiscard]] TXXComponent& OwnProperties() { return FOwnProperties; }
  [[nodiscard]] const TXXComponent& OwnProperties() const { return FOwnProperties; }
  [[nodiscard]] int Count() const { return static_cast<int>(FComponents.size()); }
  [[nodiscard]] const TXXComponent& Item(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }
  void Add(TXXComponent Component) { FComponents.push_back(std::move(Component)); }

  // The Occurrence-th record (from 0) named Name: objects of one name, such
  // as unnamed ones, meet their records in the order they were recorded.
  [[nodiscard]] const TXXComponent* Find(const QString& Name, int Occurrence = 0) const;

 private:
  QString FName;
  TXXComponent FOwnProperties;
  std::vector<TXXComponent> FComponents;
};

class TXXForms {
 public:
  [[nodiscard]] int Count() const { return static_cast<int>(FForms.size()); }
  [[nodiscard]] const TXXForm& Item(int Index) const { return FForms.at(static_cast<size_t>(Index)); }
  void Add(TXXForm Form) { FForms.push_back(std::move(Form)); }

  // The first record named Name, or none.
  [[nodiscard]] const TXXForm* Find(const QString& Name) const;

 private:
  std::vector<TXXForm> FForms;
};

}  // namespace zindora::desktop
