#include "halvex/util/render_schema/render_schema.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

#include "halvex/core/strings.h"

const std::vector<std::string> kRenderSchemaRequiredKeys = {
    "appProfile",          "cpuRender:renderer",          "deliveryMethod",
    "frames:framesPerSlice", "frames:frameList",          "frames:startFrame",
    "frames:endFrame",     "frames:stepFrame",            "gpuRender:renderer",
    "imageGeneration:imagePrefix", "imageGeneration:imageFormat", "imageGeneration:imageWidth",
    "imageGeneration:imageHeight", "jobId",               "jobDescription",
    "outputDir",           "projectFolder",               "renderPool",
    "renderQueue",         "studioName",                  "templateId",
    "useGpu",              "userName",
};

namespace {

struct SectionDesc {
  const char* name;
  const std::vector<std::string>* requiredKeys;
  bool required;
};
const SectionDesc kSectionDescs[] = {{"baseSettings", &kRenderSchemaRequiredKeys, true}};

const char* const kWidgetKindNames[] = {"",        "label",    "checkbox", "checkbox2", "textbox", "directoryPath",
                                        "filePath", "slider",  "slider",   "comboBox",  "spinBox"};

int valueTypeOf(const hlvJson& value) {
  if (value.is_string()) return HLV_RENDER_VALUE_STRING;
  if (value.is_number_integer()) return HLV_RENDER_VALUE_INT;
  if (value.is_boolean()) return HLV_RENDER_VALUE_BOOL;
  if (value.is_number_float()) return HLV_RENDER_VALUE_REAL;
  return 0;
}

int32_t clampInt32(long long value) {
  return static_cast<int32_t>(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The position of the text among the choices; their count when absent.
size_t choicePosition(const hlvRenderSectionField& field) {
  auto found = std::find(field.values.begin(), field.values.end(), field.defaultText);
  return static_cast<size_t>(found - field.values.begin());
}

hlvJson propertyObject(const hlvRenderSectionField& field) {
  hlvJson object = hlvJson::object();
  object["isUpdated"] = false;
  object["nice_name"] = field.nice_name;
  object["tool_tips"] = field.tool_tips;
  object["readOnly"] = field.readOnly;
  object["type"] = "string";
  object["widget"] = hlvRenderSchema::WidgetKindName(field.widgetKind);
  return object;
}

void addWidths(hlvJson& object, const hlvRenderSectionField& field) {
  if (field.minWidth) object["minWidth"] = field.minWidth;
  if (field.maxWidth) object["maxWidth"] = field.maxWidth;
}

const char* validatorName(int validator) {
  switch (validator) {
    case HLV_RENDER_VALIDATOR_INT: return "int";
    case HLV_RENDER_VALIDATOR_REAL: return "double";
    case HLV_RENDER_VALIDATOR_REGEX: return "regex";
    default: return "none";
  }
}

// The field's property object, or null for the kinds that are not written.
hlvJson fieldEntry(const hlvRenderSectionField& field) {
  hlvJson object = propertyObject(field);
  switch (field.widgetKind) {
    case HLV_RENDER_WIDGET_TEXTBOX:
      object["default"] = field.valueType == HLV_RENDER_VALUE_INT ? std::to_string(field.defaultNumber)
                                                                  : field.defaultText;
      object["validator"] = validatorName(field.validator);
      object["regex"] = field.validator == HLV_RENDER_VALIDATOR_REGEX ? field.regex : "none";
      addWidths(object, field);
      return object;
    case HLV_RENDER_WIDGET_COMBOBOX:
      object["default"] = choicePosition(field);
      object["values"] = field.values;
      addWidths(object, field);
      return object;
    case HLV_RENDER_WIDGET_DIRECTORY_PATH:
      object["default"] = field.defaultText;
      return object;
    case HLV_RENDER_WIDGET_CHECKBOX:
    case HLV_RENDER_WIDGET_CHECKBOX2:
      object["default"] = field.defaultCheck;
      return object;
    default:
      return nullptr;
  }
}

}  // namespace

// --- fields -----------------------------------------------------------------

void hlvRenderSectionField::SetValidator(int kind, const std::string& expression) {
  validator = kind;
  regex = expression;
}

bool hlvRenderSectionField::AddValues(const std::vector<std::string>& choices) {
  for (const std::string& choice : choices)
    if (std::find(values.begin(), values.end(), choice) == values.end()) values.push_back(choice);
  return true;
}

// --- the schema -------------------------------------------------------------

bool hlvRenderSchema::Load(const std::string& text) {
  // The form passes only texts it wrote itself; anything else is refused
  // here rather than thrown at it.
  if (!hlvJsonNestingAllowed(text) || !hlvJson::accept(text)) {
    document_ = nullptr;
    errors_.push_back("Not a JSON document");
    return false;
  }
  document_ = hlvJson::parse(text);
  return document_.is_object() && Validate();
}

bool hlvRenderSchema::Validate() {
  for (const SectionDesc& desc : kSectionDescs) {
    auto member = document_.is_object() ? document_.find(desc.name) : document_.end();
    if (document_.is_object() && member != document_.end()) {
      if (!member->is_object()) return false;
      const std::string missing = MissingKeys(*member, *desc.requiredKeys);
      if (!missing.empty()) {
        errors_.push_back(std::string("Missing \"") + desc.name + ": \"" + missing);
        return false;
      }
    } else if (desc.required) {
      errors_.push_back(std::string("Missing \"") + desc.name + "\" object");
      return false;
    }
  }
  return true;
}

std::string hlvRenderSchema::MissingKeys(const hlvJson& object, const std::vector<std::string>& keys) {
  std::string missing;
  for (const std::string& key : keys) {
    hlvJson copy = object;
    if (!GetKeyPath(key, copy).is_null()) continue;
    if (!missing.empty()) missing += ",";
    missing += key;
  }
  return missing;
}

hlvJson hlvRenderSchema::GetKeyPath(const std::string& keyPath, hlvJson& object, std::string* leaf) {
  const std::vector<std::string> parts = hlvSplit(keyPath.c_str(), ":");
  auto memberOf = [](const hlvJson& parent, const std::string& name) -> const hlvJson* {
    if (!parent.is_object()) return nullptr;
    auto found = parent.find(name);
    return found == parent.end() ? nullptr : &*found;
  };
  if (parts.size() == 1) {
    if (leaf) *leaf = parts[0];
    const hlvJson* value = memberOf(object, parts[0]);
    return value ? *value : hlvJson();
  }
  if (parts.size() == 2) {
    const hlvJson* parent = memberOf(object, parts[0]);
    const hlvJson* value = parent ? memberOf(*parent, parts[1]) : nullptr;
    if (!value) return nullptr;
    if (leaf) *leaf = parts[1];
    hlvJson result = *value;
    object = hlvJson(*parent);
    return result;
  }
  return nullptr;
}

hlvRenderSectionRef hlvRenderSchema::AddSection(const std::string& title, bool open, const std::string& key) {
  if (!document_.is_object() || !document_.contains(key)) return nullptr;
  auto section = std::make_shared<hlvRenderSection>();
  section->title = title;
  section->key = key;
  section->open = open;
  sections_.push_back(section);
  return section;
}

hlvRenderFieldRef hlvRenderSchema::AddField(const hlvRenderSectionRef& section, const std::string& keyPath,
                                            const std::string& niceName, const std::string& toolTips,
                                            int valueType, int widgetKind) {
  if (!section || !document_.is_object()) return nullptr;
  auto member = document_.find(section->key);
  if (member == document_.end() || !member->is_object()) return nullptr;
  hlvJson object = *member;
  const hlvJson value = GetKeyPath(keyPath, object);
  if (value.is_null() || valueTypeOf(value) != valueType) return nullptr;

  auto field = std::make_shared<hlvRenderSectionField>();
  field->sectionTitle = section->title;
  field->keyPath = keyPath;
  field->nice_name = niceName;
  field->tool_tips = toolTips;
  field->valueType = valueType;
  field->widgetKind = widgetKind;
  switch (valueType) {
    case HLV_RENDER_VALUE_STRING:
      field->defaultText = value.get<std::string>();
      if (widgetKind == HLV_RENDER_WIDGET_COMBOBOX) field->values.push_back(field->defaultText);
      break;
    case HLV_RENDER_VALUE_BOOL: field->defaultCheck = value.get<bool>(); break;
    case HLV_RENDER_VALUE_INT:
      field->defaultNumber = value.is_number_unsigned()
                                 ? static_cast<int64_t>(std::min<uint64_t>(value.get<uint64_t>(),
                                                                           std::numeric_limits<int64_t>::max()))
                                 : value.get<int64_t>();
      break;
    default: break;
  }
  section->fields.push_back(field);
  return field;
}

hlvJson hlvRenderSchema::ToSchemaJson() const {
  if (sections_.empty()) return nullptr;
  hlvJson schema = hlvJson::array();
  for (const hlvRenderSectionRef& section : sections_) {
    hlvJson fields = hlvJson::array();
    for (const hlvRenderFieldRef& field : section->fields) {
      hlvJson entry = fieldEntry(*field);
      if (entry.is_null()) continue;
      fields.push_back({{field->keyPath, std::move(entry)}});
    }
    hlvJson body = {{"fields", std::move(fields)}, {"panelState", section->open ? "open" : "closed"}};
    schema.push_back({{section->title, std::move(body)}});
  }
  return {{"schema", std::move(schema)}};
}

hlvRenderSchemaCtxRef hlvRenderSchema::CreateContext(const hlvJson& schema) const {
  auto context = std::make_shared<hlvRenderSchemaCtx>(schema.is_null() ? ToSchemaJson() : schema);
  context->BuildIndex();
  return context;
}

void hlvRenderSchema::PrintErrors() const {
  if (errors_.empty()) return;
  std::printf("\n");
  for (const std::string& error : errors_) std::printf("%s\n", error.c_str());
  std::fflush(stdout);
}

std::string hlvRenderSchema::WidgetKindName(int kind) {
  constexpr int count = static_cast<int>(std::size(kWidgetKindNames));
  return kind > 0 && kind < count ? kWidgetKindNames[kind] : "";
}

// --- the context ------------------------------------------------------------

hlvRenderSchemaCtx::hlvRenderSchemaCtx(hlvJson schema) : schema_(std::move(schema)) {}

void hlvRenderSchemaCtx::BuildIndex() {
  if (!schema_.is_object()) return;
  auto sections = schema_.find("schema");
  if (sections == schema_.end() || !sections->is_array()) return;
  for (const hlvJson& element : *sections) {
    if (!element.is_object()) continue;
    for (const auto& [title, body] : element.items()) {
      if (!body.is_object()) continue;
      auto fields = body.find("fields");
      if (fields == body.end() || !fields->is_array()) continue;
      for (const hlvJson& entry : *fields) {
        if (!entry.is_object()) continue;
        for (const auto& [keyPath, property] : entry.items()) {
          if (!property.is_object()) continue;
          auto name = property.find("nice_name");
          // A label that is no text names no row.
          if (name == property.end() || !name->is_string()) continue;
          index_[title][name->get<std::string>()] = property;
        }
      }
    }
  }
}

hlvJson hlvRenderSchemaCtx::GetField(const std::string& sectionTitle, const std::string& niceName) const {
  auto section = index_.find(sectionTitle);
  if (section == index_.end()) return nullptr;
  auto field = section->second.find(niceName);
  return field == section->second.end() ? hlvJson() : field->second;
}

std::string hlvRenderSchemaCtx::GetFieldText(const hlvRenderFieldRef& field) const {
  if (!field) return "";
  const hlvJson property = GetField(field->sectionTitle, field->nice_name);
  if (!property.is_object() || !property.contains("default")) return "";
  const hlvJson& value = property["default"];
  if (value.is_string()) return value.get<std::string>();
  if (!value.is_number_integer()) return "";
  const int32_t number = value.is_number_unsigned()
                             ? clampInt32(static_cast<long long>(std::min<uint64_t>(
                                   value.get<uint64_t>(), std::numeric_limits<int32_t>::max())))
                             : clampInt32(value.get<int64_t>());
  if (field->widgetKind == HLV_RENDER_WIDGET_COMBOBOX && property.contains("values") &&
      property["values"].is_array()) {
    const hlvJson& choices = property["values"];
    if (number >= 0 && static_cast<size_t>(number) < choices.size()) {
      const hlvJson& choice = choices[static_cast<size_t>(number)];
      // A choice that is no text is shown by its position.
      if (choice.is_string()) return choice.get<std::string>();
    }
  }
  return std::to_string(number);
}

int hlvRenderSchemaCtx::GetFieldInt(const hlvRenderFieldRef& field) const {
  const std::string text = GetFieldText(field);
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  long long value = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    value = value * 10 + (text[at] - '0');
    if (value > (1LL << 32)) break;  // far beyond 32 bits: the clamp decides
  }
  return clampInt32(negative ? -value : value);
}
