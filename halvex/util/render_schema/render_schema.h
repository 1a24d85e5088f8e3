// The render schema: a JSON settings document of one render job (sections
// "baseSettings", "applicationSettings", ...) described as a form. The
// form's author declares sections and fields over the document; each field
// names one value by its key path ("jobId", or "frames:startFrame": member
// startFrame of the object in member frames) and carries its label, tool
// tip, value type, widget and constraints. ToSchemaJson writes the schema
// JSON that the panels widget (tarvelon-ui/panels) shows as collapsible
// panels; the widget hands the same JSON back with the user's values in each
// field's "default", and a context made over it reads each field's value as
// text or integer.
//
// Schema JSON: {"schema": [{"<section title>": {"fields": [{"<key path>":
// {property object}}, ...], "panelState": "open" | "closed"}}, ...]}. Only
// textbox, comboBox, directoryPath, checkbox and checkbox2 fields are
// written; "type" is always "string".
//
// Load validates the document against the required key paths of
// "baseSettings" (kRenderSchemaRequiredKeys); a failure leaves a message in
// errors() ("Missing \"baseSettings: \"k1,k2" or "Missing \"baseSettings\"
// object") and the form shows no panels.
//
// Ownership: the schema is held by value; sections and fields are shared,
// so a form may keep its own references to the fields it declared. Unusable
// input to AddSection / AddField gives null, and every read of a null field
// gives "" or 0.
//
// Threads: none of its own; one thread at a time (the GUI thread).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "halvex/util/json/json.h"

enum hlvRenderValueType : int {
  HLV_RENDER_VALUE_BOOL = 1,
  HLV_RENDER_VALUE_STRING = 2,
  HLV_RENDER_VALUE_REAL = 3,
  HLV_RENDER_VALUE_INT = 4,
};

enum hlvRenderWidgetKind : int {
  HLV_RENDER_WIDGET_LABEL = 1,
  HLV_RENDER_WIDGET_CHECKBOX = 2,
  HLV_RENDER_WIDGET_CHECKBOX2 = 3,
  HLV_RENDER_WIDGET_TEXTBOX = 4,
  HLV_RENDER_WIDGET_DIRECTORY_PATH = 5,
  HLV_RENDER_WIDGET_FILE_PATH = 6,
  HLV_RENDER_WIDGET_SLIDER = 7,
  HLV_RENDER_WIDGET_SLIDER2 = 8,
  HLV_RENDER_WIDGET_COMBOBOX = 9,
  HLV_RENDER_WIDGET_SPINBOX = 10,
};

enum hlvRenderValidator : int {
  HLV_RENDER_VALIDATOR_NONE = 0,
  HLV_RENDER_VALIDATOR_INT = 1,
  HLV_RENDER_VALIDATOR_REAL = 2,
  HLV_RENDER_VALIDATOR_REGEX = 3,
};

// The 23 key paths "baseSettings" must hold (none of them null).
extern const std::vector<std::string> kRenderSchemaRequiredKeys;

struct hlvRenderSectionField {
  std::string sectionTitle;
  std::string keyPath;
  std::string nice_name;
  std::string tool_tips;
  std::string defaultText;     // string fields
  uint64_t minWidth = 0;       // pixels, 0 for none
  uint64_t maxWidth = 0;
  bool defaultCheck = false;   // boolean fields
  int64_t defaultNumber = 0;   // integer fields
  std::vector<std::string> values;  // a combo box's choices
  int valueType = 0;           // hlvRenderValueType
  int widgetKind = 0;          // hlvRenderWidgetKind
  bool readOnly = false;
  int validator = HLV_RENDER_VALIDATOR_NONE;
  std::string regex;

  void SetValidator(int kind, const std::string& expression);
  // Appends the choices not already there (exact comparison); true.
  bool AddValues(const std::vector<std::string>& choices);
};
using hlvRenderFieldRef = std::shared_ptr<hlvRenderSectionField>;

struct hlvRenderSection {
  std::string title;  // the panel's caption and the section's name in the schema JSON
  std::string key;    // the document section the fields read from
  bool open = false;
  std::vector<hlvRenderFieldRef> fields;
};
using hlvRenderSectionRef = std::shared_ptr<hlvRenderSection>;

// Reads the values back out of an (edited) schema JSON.
class hlvRenderSchemaCtx {
 public:
  explicit hlvRenderSchemaCtx(hlvJson schema);
  // Indexes every field's property object by section title and label; a
  // later entry of the same title and label replaces an earlier one.
  void BuildIndex();
  // A copy of the property object, or null.
  hlvJson GetField(const std::string& sectionTitle, const std::string& niceName) const;
  // "default" as text: a string as it stands, an integer as its decimal
  // text (for a combo box, the choice at that position when there is one);
  // "" for a null field and for any other kind.
  std::string GetFieldText(const hlvRenderFieldRef& field) const;
  // The integer at the start of the text (blanks, optional sign, digits);
  // 0 when there is none. Clamped to 32 bits.
  int GetFieldInt(const hlvRenderFieldRef& field) const;

 private:
  hlvJson schema_;
  std::map<std::string, std::map<std::string, hlvJson>> index_;
};
using hlvRenderSchemaCtxRef = std::shared_ptr<hlvRenderSchemaCtx>;

class hlvRenderSchema {
 public:
  // Parses the text as the new document and validates it; false for a text
  // that is not JSON (a message says so), a document that is no object, or
  // one that fails Validate.
  bool Load(const std::string& text);
  bool Validate();
  // The key paths of the list that the object lacks (or holds as null),
  // joined with ",".
  static std::string MissingKeys(const hlvJson& object, const std::vector<std::string>& keys);
  // The value at a one- or two-part key path (null when absent). With two
  // parts the object becomes the first member, so the caller can reach the
  // leaf's parent; leaf gets the last part.
  static hlvJson GetKeyPath(const std::string& keyPath, hlvJson& object, std::string* leaf = nullptr);

  // Null when the document has no member of that key.
  hlvRenderSectionRef AddSection(const std::string& title, bool open, const std::string& key);
  // Null for a null section, an absent or null value, or a value whose JSON
  // kind is not the value type asked for.
  hlvRenderFieldRef AddField(const hlvRenderSectionRef& section, const std::string& keyPath,
                             const std::string& niceName, const std::string& toolTips, int valueType,
                             int widgetKind);

  // JSON null while there is no section.
  hlvJson ToSchemaJson() const;
  // Over the schema given, or over ToSchemaJson() when it is null.
  hlvRenderSchemaCtxRef CreateContext(const hlvJson& schema) const;
  // An empty line, then one error a line, on the standard output.
  void PrintErrors() const;
  static std::string WidgetKindName(int kind);

  // The settings document (indent 4) made of an analysed scene's render
  // globals ({"render_globals": {...}}); "null" when they hold no object
  // "render_globals".
  static std::string RenderGlobalsToSettings(const std::string& scenePath, const std::string& renderGlobals);

  const hlvJson& document() const { return document_; }
  const std::vector<std::string>& errors() const { return errors_; }
  const std::vector<hlvRenderSectionRef>& sections() const { return sections_; }

 private:
  hlvJson document_;
  std::vector<std::string> errors_;
  std::vector<hlvRenderSectionRef> sections_;
};
