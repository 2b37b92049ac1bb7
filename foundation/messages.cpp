// The message texts of the system: one table, in the sections of messages.h.
//
// Every unit formats its error and report texts from this table with
// zolm::Format ("%f" prints two decimals). Keep the texts exactly as users
// and stored files see them. constinit: the texts are ready before any
// other file's static objects are made.
#include "foundation/messages.h"

namespace zolm::msg {

// ---- Platform (files, conversions, ranges) ----
constinit const std::string_view kCannotOpenFile = "Cannot open file \"%s\". %s";
// Like every entry here, a std::string_view over a string literal: the characters last for the
// whole run, so the view never dangles, and size() counts bytes without the closing zero. It takes
// the same two arguments as kCannotOpenFile above: the quoted file name, then a reason after ". ".
// For example, "out.csv" and "Access denied" give: Cannot create file "out.csv". Access denied
constinit const std::string_view kCannotCreateFile = "Cannot create file \"%s\". %s";
// The bad text sits in single quotes here and in kInvalidFloat, but in double quotes in
// kInvalidBoolean. For example, "12a" gives: '12a' is not a valid integer value
constinit const std::string_view kInvalidInteger = "'%s' is not a valid integer value";
constinit const std::string_view kInvalidFloat = "'%s' is not a valid floating point value";
constinit const std::string_view kInvalidBoolean = "\"%s\" is not a valid Boolean value";
// No placeholder: the text reads the same whatever value was out of range.
constinit const std::string_view kRangeCheckError = "Range check error";

// ---- Lists ----
constinit const std::string_view kListIndexOutOfBounds = "List index out of bounds (%d)";
// Same shape as kListIndexOutOfBounds above. For example, -1 gives: List capacity out of bounds
// (-1)
constinit const std::string_view kListCapacityOutOfBounds = "List capacity out of bounds (%d)";
constinit const std::string_view kObjListDuplicates = "Object list does not allow duplicates";
constinit const std::string_view kStrListDuplicates = "String list does not allow duplicates";
constinit const std::string_view kSortedListError = "Operation not allowed on sorted list";
// The %s comes first, so the name passed in leads the text. For example, "Scales" gives: Scales:
// undefined CompareObj method
constinit const std::string_view kUndefinedCompareObj = "%s: undefined CompareObj method";

// ---- XML ----
constinit const std::string_view kXmlErrorPrefix = "Error reading XML around line %d: ";
constinit const std::string_view kXmlMissingHeader = "Missing or unrecognized XML header";
constinit const std::string_view kXmlTagExpected = "A tag expected instead of text \"%s\"";
constinit const std::string_view kXmlUnterminatedTag = "Unterminated tag \"%s\"";
// The tag name comes without brackets and the text adds "</" and ">" itself. For example, "item"
// shows as "</item>".
constinit const std::string_view kXmlExpectingOpeningTag =
    "Expecting an opening tag instead of \"</%s>\"";
constinit const std::string_view kXmlMissingTag = "Missing tag \"</%s>\"";
// The first %s is the closing tag expected and the second is the one read. For example, "list" and
// "item" give: Expecting terminating tag "</list>" instead of "</item>"
constinit const std::string_view kXmlExpectingTerminatingTag =
    "Expecting terminating tag \"</%s>\" instead of \"</%s>\"";

// ---- Model ----
constinit const std::string_view kRuleTableMismatch =
    "The rule table does not match the inputs of the function";
// Model objects, registry and lists.
constinit const std::string_view kZolmObjectString = "Class=\"%s\", Name=\"%s\"";
// The bracket is written as a closed range, so the second %d reads as the highest index allowed.
// For example, 7 and 3 give: List index "7" is out of bounds [0,3]
constinit const std::string_view kZolmListIndexOutOfBounds =
    "List index \"%d\" is out of bounds [0,%d]";
constinit const std::string_view kZolmAlreadyDestroyed =
    "Trying to destroy an already destroyed object \"%s\"";
// A bare count with no object names. For example, 3 gives: 3 pending objects upon exit
constinit const std::string_view kZolmPendingObjects = "%d pending objects upon exit";
// An assertion failure of the model module: the message, then the module.
constinit const std::string_view kZolmAssertion = "%s (ZolmMod)";
// Attributes, model and decision functions.
constinit const std::string_view kUnknownAttributeValue = "Unknown attribute value \"%s\": \"%s\"";
// This text and the next two take no arguments; each is a complete word or name as it stands.
constinit const std::string_view kNullName = "NULL";
constinit const std::string_view kRootName = "Root";
constinit const std::string_view kUndefinedScale = "<undefined>";
// This label and kFunctDetermined end in a colon and hold no placeholder, so whatever follows them
// is written after them.
constinit const std::string_view kFunctRules = "Rules:";
constinit const std::string_view kFunctDetermined = "determined:";
// The rule count is a %s rather than a %d, so it arrives as text; only the limit after "at most"
// is an integer. For example, "Cost", kMoreThanInteger and 1000 give: The decision function of
// "Cost" is too large: more than 2147483647 rules (at most 1000)
constinit const std::string_view kFunctTooLarge =
    "The decision function of \"%s\" is too large: %s rules (at most %d)";
constinit const std::string_view kMoreThanInteger = "more than 2147483647";
constinit const std::string_view kRuleEntryTooShort = "Invalid rule entry \"%s\"";
// Model files.
constinit const std::string_view kUnsupportedFileFormat = "Unsupported file format:\"%s\"";
// No placeholder. kUnsupportedFileFormat above has no space after its colon. For example, "x.abc"
// gives: Unsupported file format:"x.abc"
constinit const std::string_view kUnsupportedStringFormat = "Unsupported string format";
constinit const std::string_view kSavedListName = "SavedList";
// Evaluation.
constinit const std::string_view kLinkCycle =
    "Attribute \"%s\" depends on itself through linked attributes";
// MURN exchange format.
constinit const std::string_view kMurnUnknownFunction = "Unknown function \"%s\"";
// Two quoted texts: the function first, then the detail.
constinit const std::string_view kMurnFunctionParameters =
    "Error in function parameters \"%s\": \"%s\"";
constinit const std::string_view kMurnCannotCreateFunction = "Cannot create function \"%s\"";
// The option value comes first and the attribute second. For example, "big" and "Size" give:
// Option value "big" of attribute "Size" is not a value of its scale
constinit const std::string_view kMurnNoValueName =
    "Option value \"%s\" of attribute \"%s\" is not a value of its scale";
// The rule number is the first argument and the attribute name the second. For example, 5 and
// "Cost" give: Rule 5 of the function of "Cost" holds a value that is not on its scale
constinit const std::string_view kMurnNoRuleName =
    "Rule %d of the function of \"%s\" holds a value that is not on its scale";

// ---- Function status report ----
constinit const std::string_view kReportNotDetermined = "Function is not fully determined: %f%%";
// kReportNotDetermined above prints its share through %f, so 62.5 shows as 62.50, followed by the
// percent sign that %% writes. Here a count fills the %d. For example, 2 gives: Function space
// uses 2 descending scales; scale reversal is advised
constinit const std::string_view kReportDescendingScales =
    "Function space uses %d descending scales; scale reversal is advised";
// All unmapped values come in one %s, so a list must be joined into a single text first. The "(s)"
// fits one value or many.
constinit const std::string_view kReportUnmappedValues = "Function does not map to value(s): %s";
constinit const std::string_view kReportInconsistentRules = "Function has %d inconsistent rule(s)";
// The attribute name is unquoted here. kReportEqualValues below puts it in double quotes and its
// two values in single quotes.
constinit const std::string_view kReportNoInfluence =
    "Attribute %s does not influence function value";
constinit const std::string_view kReportEqualValues =
    "Attribute \"%s\": values '%s' and '%s' equally affect function value";

// ---- Option data ----
constinit const std::string_view kDataReadError =
    "Data read error: [Attribute %d, Option %d] Value \"%s\"";
// Three integers in order: the cell limit, then attributes, then options. For example, 1000000, 20
// and 60000 give: Option data too large: more than 1000000 cells needed for 20 attributes and
// 60000 options. kDataReadError above also gives the attribute index before the option index.
constinit const std::string_view kOptDataTooLarge =
    "Option data too large: more than %d cells needed for %d attributes and %d options";

// ---- Program ----
constinit const std::string_view kUsageText =
    "\n"
    "ZOLmEval: ZOLm command-line evaluator\n"
    "\n"
    "Usage: ZOLmEval [-p ...] ZOLm-file [-p ...] inp-file [ [-p ...] out-file ...]\n"
    "\n"
    "Files:\n"
    " ZOLm-file: input file containing a ZOLm model (required)\n"
    " inp-file:  input file containing option data (required, except with -save)\n"
    " out-file:  zero or more output files to contain evaluation results (optional)\n"
    "\n"
    "General parameters:\n"
    " -?, -help:          display this help\n"
    " -l, -log, -verbose: display detailed file-processing information\n"
    " -save, -zlm:        do not load inp-file, use options defined in ZOLm-file\n"
    " -keep:              keep ZOLm-file option data, then overload it from inp-file\n"
    "\n"
    "File format parameters [interpreted in left-to-right order]:\n"
    " -tab:               use tab-delimited format (default for *.tab files)\n"
    " -csv:               use comma-separated format (default for *.csv files)\n"
    " -v0 or -base0:      use \"base 0\" value format\n"
    " -v1 or -base1:      use \"base 1\" value format\n"
    " -vt or -text:       use \"text\" value format\n"
    " -aa or -all:        save all attributes\n"
    " -ab or -basic:      save only basic attributes\n"
    " -ii or -indent:     indent attributes according to their tree structure\n"
    " -in or -noindent:   do not indent attributes\n"
    " -on or -normal:     use normal data-table orientation (attributes \\ options)\n"
    " -ot or -transpose:  use transposed orientation (options \\ attributes)\n"
    " -r or -reset:       reset all format parameters to that defined in ZOLm-file\n"
    " -x or -rx:          reset an individual format parameter, where \"x\" can be:\n"
    "                     v: value format, a: attribute, i: indent, o: orientation\n";
// kUsageText above holds no placeholder, starts with an empty line, and its "\\" writes a single
// backslash. This text takes two texts, what failed and then its message. For example, "Parameter"
// and kEmptyFormatSetting give: Parameter error: Empty format setting
constinit const std::string_view kCommandLineError = "%s error: %s";
// Capitalised "Error:" with no program name, unlike kCliErrorLine further down.
constinit const std::string_view kRunError = "Error: %s";
constinit const std::string_view kModelFileRequired = "Input required: ZOLm model file";
constinit const std::string_view kOptionsFileRequired = "Input required: Options data file";
constinit const std::string_view kEmptyFormatSetting = "Empty format setting";
// The text adds the leading "-" itself, so the setting is passed without one. For example, "zz"
// gives: Unknown format setting: -zz
constinit const std::string_view kUnknownFormatSetting = "Unknown format setting: -%s";
constinit const std::string_view kOutOfMemory = "Out of memory";
constinit const std::string_view kUnexpectedError = "Unexpected internal error";
constinit const std::string_view kStdoutWriteError = "Cannot write to standard output";
constinit const std::string_view kProgramSettings = "Program settings:";
constinit const std::string_view kProgramArguments = "Program arguments:";
// The leading space indents each line under kProgramSettings. For example, kSettingVerbose and
// kYes give " Verbose: yes".
constinit const std::string_view kSettingLine = " %s: %s";
// kRptYes and kRptNo further down hold the same words, but they are separate constants: changing
// one pair leaves the other as it is.
constinit const std::string_view kYes = "yes";
constinit const std::string_view kNo = "no";
constinit const std::string_view kSettingVerbose = "Verbose";
constinit const std::string_view kSettingSaveOnly = "Save only";
constinit const std::string_view kSettingKeepOptions = "Keep options";
// %2d pads the number to two columns, so 3 shows as " 3." and 12 as "12.", which keeps the lines
// aligned. For example, 3, "ZOLm-file" and "model.zlm" give: " 3. ZOLm-file: model.zlm"
constinit const std::string_view kArgumentLine = "%2d. %s: %s";
// Five settings, each preceded by "-", in the same spelling as the parameters in kUsageText. For
// example, "v1", "aa", "ii", "on" and "csv" give: -v1 -aa -ii -on -csv
constinit const std::string_view kFormatSettingsText = "-%s -%s -%s -%s -%s";

// ---- Run steps ----
constinit const std::string_view kLoadingModel = "Loading ZOLm model: %s";
// Six integers in this order: attributes, basic, aggregate, scales, functions, options. For
// example, 10, 6, 4, 5, 4 and 3 give: Loaded: Attributes 10 (6 basic, 4 aggregate), Scales 5,
// Functions 4, Options 3
constinit const std::string_view kModelLoaded =
    "Loaded: Attributes %d (%d basic, %d aggregate), Scales %d, Functions %d, Options %d";
constinit const std::string_view kLoadedOptionsDeleted = "Loaded options deleted";
// kInputFileFormat and kOutputFileFormat below have the same shape. A settings line such as one
// built from kFormatSettingsText fills the %s.
constinit const std::string_view kModelFileFormat = "ZOLm file format settings: %s";
constinit const std::string_view kLoadingOptions = "Loading options from %s";
constinit const std::string_view kInputFileFormat = "Input file format settings: %s";
constinit const std::string_view kLoadedOptions = "Loaded options: %d";
constinit const std::string_view kEvaluatedOptions = "Evaluated options: %d";
constinit const std::string_view kSavingOptions = "Saving options to %s";
constinit const std::string_view kOutputFileFormat = "Output file format settings: %s";
constinit const std::string_view kSavedOptions = "Saved options: %d";

// ---- Program: outputs, warnings and error lines ----
constinit const std::string_view kOutputIsDataFile =
    "Output file would overwrite the option data file and drop its unknown attributes: \"%s\"";
// As in kOutputIsDataFile above, the file name is the only argument and closes the text in double
// quotes.
constinit const std::string_view kOutputIsModelFile =
    "Output file would overwrite the ZOLm model file: \"%s\"";
// The file comes first, then every unknown name in one %s. For example, "in.csv" and "Colour,
// Weight" give: Warning: "in.csv": unknown attributes ignored: Colour, Weight
constinit const std::string_view kUnknownAttributesIgnored =
    "Warning: \"%s\": unknown attributes ignored: %s";
// Ends an error message cut to its first code points.
constinit const std::string_view kMessageCut = "...";

// ---- KEL ----
constinit const std::string_view kKelErrorPrefix = "Error reading KEL around line %d: ";
constinit const std::string_view kKelUnrecognizedSection = "Unrecognized section \"%s\"";
// This text and the next two are whole sentences ending in a full stop, with no placeholder.
constinit const std::string_view kKelChainAttributes =
    "Input file contains chain attributes, which will not be automatically linked by ZOLm.";
constinit const std::string_view kKelMoreGroups =
    "Input file contains more than one group of functions. ZOLm will use only the first one.";
constinit const std::string_view kKelDistributions =
    "Input file includes distributions, which are anly partially supported by ZOLm. Some data "
    "may be lost.";

// ---- Python package ----
constinit const std::string_view kPyUnknownValueForm =
    "Unknown value form \"%s\" (expected text, base0 or base1)";
// Accepts one more form than kPyUnknownValueForm above: "set", besides text, base0 and base1.
constinit const std::string_view kPyUnknownResultForm =
    "Unknown result form \"%s\" (expected text, base0, base1 or set)";
constinit const std::string_view kPyUnknownModelFormat = "Unknown model format \"%s\"";
// All unmatched column names come as one %s, so they must be joined into a single text first.
constinit const std::string_view kPyUnknownColumns =
    "Columns that name no attribute of the model: %s";
constinit const std::string_view kPyColumnShape =
    "Column \"%s\" does not hold one value per option";
// Two quoted texts: the column name, then the kind.
constinit const std::string_view kPyColumnType =
    "Column \"%s\" has an unsupported data type (kind \"%s\")";
// Four texts, the last naming the value form. For example, "Size", "A", "huge" and "text" give:
// Attribute "Size", option "A": "huge" is not a value of the attribute's scale (text form)
constinit const std::string_view kPyValueNotOnScale =
    "Attribute \"%s\", option \"%s\": \"%s\" is not a value of the attribute's scale (%s form)";
constinit const std::string_view kPyCellType =
    "Attribute \"%s\", option \"%s\": a cell of type %s is not a value";
constinit const std::string_view kPyTooManyOptions = "Too many options to evaluate at once: %d";
// Opens with the quoted file name, while kOutputIsModelFile ends with it.
constinit const std::string_view kPyOutputIsModelFile =
    "\"%s\" is the model file the model was loaded from; writing it would destroy the model";
constinit const std::string_view kPyDuplicateColumn = "Two columns are named \"%s\"";

// ---- JSON form of models and model formats ----
constinit const std::string_view kJsonSyntax = "Not a JSON model: %s";
// Joins a where-text and a message with ": ". For example, kJsonAttributeWhere for "Cost" and
// kJsonWhenCount with 2 and 3 give: attribute "Cost": "when" has 2 values, expected 3 (one per
// input)
constinit const std::string_view kJsonWhere = "%s: %s";
constinit const std::string_view kJsonRepeatedKey =
    "parse error at line %d, column %d: repeated key \"%s\"";
constinit const std::string_view kJsonModelWhere = "JSON model";
constinit const std::string_view kJsonSettingsWhere = "settings";
constinit const std::string_view kJsonAttributeWhere = "attribute \"%s\"";
// In this text and the next two, the quoted attribute name comes first and the number second. For
// example, "Size" and 2 give: attribute "Size", scale value 2
constinit const std::string_view kJsonScaleValueWhere = "attribute \"%s\", scale value %d";
constinit const std::string_view kJsonOptionWhere = "attribute \"%s\", option %d";
constinit const std::string_view kJsonRuleWhere = "attribute \"%s\", rule %d";
constinit const std::string_view kJsonNotObject = "the document must be a JSON object";
// The %s leads, so a where-text opens the sentence. For example, kJsonSettingsWhere gives:
// settings must be an object
constinit const std::string_view kJsonNotAnObject = "%s must be an object";
// The quoted key comes first, then a type phrase. For example, "name" and "a string" give: "name"
// must be a string
constinit const std::string_view kJsonWrongType = "\"%s\" must be %s";
constinit const std::string_view kJsonUnknownKey = "unknown key \"%s\"";
constinit const std::string_view kJsonUnknownKeyDidYouMean =
    "unknown key \"%s\"; did you mean \"%s\"?";
constinit const std::string_view kJsonMissingKey = "\"%s\" is missing";
constinit const std::string_view kJsonFormatName = "\"format\" must be \"%s\"";
// The version read comes first and the version supported second. For example, 3 and 1 give:
// version 3 is not supported (this program reads version 1)
constinit const std::string_view kJsonVersion =
    "version %d is not supported (this program reads version %d)";
constinit const std::string_view kJsonNulChar = "\"%s\" holds a character 0";
// Both bounds appear as written. For example, "order", 0 and 2 give: "order" must be an integer
// from 0 to 2
constinit const std::string_view kJsonIntRange = "\"%s\" must be an integer from %d to %d";
// The count found comes first and the count expected second.
constinit const std::string_view kJsonRuleCount = "rule table has %d rules, expected %d";
// No placeholder, and it begins in lowercase "has", so it reads on after a where-text joined by
// kJsonWhere.
constinit const std::string_view kJsonNoRuleTable =
    "has rules but cannot carry a rule table (that needs a scale of two or more values and "
    "inputs with such scales)";
constinit const std::string_view kJsonWhenCount =
    "\"when\" has %d values, expected %d (one per input)";
// Three texts in order: the value given, the input name, the value expected. For example, "low",
// "Price" and "high" give: "when" gives low for input "Price", expected high (rules run in
// canonical order: ...)
constinit const std::string_view kJsonWhenMismatch =
    "\"when\" gives %s for input \"%s\", expected %s (rules run in canonical order: the "
    "first input most significant, the last varying fastest)";
// The value from "then" comes first, then the value that "low" and "high" give.
constinit const std::string_view kJsonThenMismatch =
    "\"then\" gives %s, but \"low\" and \"high\" give %s";
constinit const std::string_view kJsonNoOutput = "neither \"low\" nor \"then\" is given";
constinit const std::string_view kJsonUnknownValue = "\"%s\" is no value of the scale";
// The index comes first and the number of scale values second. For example, 5 and 3 give: value 5
// is not on the scale (3 values)
constinit const std::string_view kJsonValueIndex = "value %d is not on the scale (%d values)";
constinit const std::string_view kJsonNoScale = "values need a scale";
// Model formats.
constinit const std::string_view kUnknownModelFormat =
    "Unknown model format of \"%s\": the name must end in .zlm, .kel, .murn or .json";
constinit const std::string_view kMemoryName = "<memory>";
// Option values past the model's option count (name, values held, noun, option count, noun).
constinit const std::string_view kStrayOptionValues =
    "attribute \"%s\": %d %s for %d %s; the rest is ignored";
// Singular and plural nouns fitting kStrayOptionValues. For example, "Size", 2, kOptionValues, 1
// and kOneOption give: attribute "Size": 2 option values for 1 option; the rest is ignored
constinit const std::string_view kOneOptionValue = "option value";
constinit const std::string_view kOptionValues = "option values";
constinit const std::string_view kOneOption = "option";
constinit const std::string_view kOptions = "options";
// The second %s takes one of the kLoss texts below. For example, "KEL" and kLossWeights give: KEL
// cannot carry function weights: the written file leaves them out or changes them
constinit const std::string_view kFormatLoses =
    "%s cannot carry %s: the written file leaves them out or changes them";
// The last %s is a whole error message that ends the sentence.
constinit const std::string_view kFormatReadBack =
    "%s cannot carry this model: the text written would read back with the error: %s";
// This and the kLoss texts that follow are lowercase noun phrases with no placeholder, which fit
// the second %s of kFormatLoses.
constinit const std::string_view kLossModelText = "the model's name and description";
constinit const std::string_view kLossTree = "the attribute tree as it is";
constinit const std::string_view kLossAttNames = "attribute names";
constinit const std::string_view kLossAttDescriptions = "attribute descriptions";
constinit const std::string_view kLossValueNames = "scale value names";
constinit const std::string_view kLossValueDescriptions = "scale value descriptions";
constinit const std::string_view kLossScaleOrders = "scale orders and bad and good values";
constinit const std::string_view kLossInterval = "the interval flags of scales";
constinit const std::string_view kLossFunctions = "decision functions";
constinit const std::string_view kLossFunctionDescriptions = "function descriptions";
constinit const std::string_view kLossRuleIntervals = "rule intervals (Low..High)";
constinit const std::string_view kLossEntered = "the entered marks of rules";
constinit const std::string_view kLossWeights = "function weights";
constinit const std::string_view kLossFunctionSettings =
    "the consistency and rounding settings of functions";
constinit const std::string_view kLossOptionNames = "option names";
constinit const std::string_view kLossOptionValues = "option values";
constinit const std::string_view kLossMalformedText = "texts that are not UTF-8";
constinit const std::string_view kLossSettings = "the model settings";

// ---- zolm toolkit (reports, exports, pictures) ----
constinit const std::string_view kToolUnknownAttribute = "Unknown attribute \"%s\" in model \"%s\"";
// Same text as kServeNoFunction, but a separate constant: changing one leaves the other as it is.
constinit const std::string_view kToolNoFunction = "Attribute \"%s\" has no decision function";
constinit const std::string_view kToolUnknownOption = "Unknown option \"%s\" in \"%s\"";
constinit const std::string_view kToolInfoDescription = "  %s";
// Eight integers in order: attributes, basic, aggregate, linked, scales, functions, options,
// depth.
constinit const std::string_view kToolInfoCounts =
    "Attributes: %d (%d basic, %d aggregate, %d linked); scales: %d; functions: %d; options: %d; "
    "depth: %d";
constinit const std::string_view kToolInfoTree = "Tree (bad values marked (-), good values (+)):";
// In front of a row of a very deep tree, whose upper levels are not drawn.
constinit const std::string_view kToolInfoDeepRow = "[level %d] ";
// The determined share arrives as text through %s rather than %f, so its digits are set before
// formatting. The %% then adds the percent sign.
constinit const std::string_view kToolInfoFunction = "rules %d, entered %d, determined %s%%";
constinit const std::string_view kToolInfoLinked = "linked to %s";
constinit const std::string_view kToolInfoNoScale = "no scale";
constinit const std::string_view kToolInfoDescending = "descending";
constinit const std::string_view kToolInfoUnordered = "unordered";
constinit const std::string_view kToolInfoOptions = "Options: %d";
constinit const std::string_view kToolInfoNotSelected = "(not selected)";
constinit const std::string_view kToolRulesEntered = "entered";
constinit const std::string_view kToolRulesCount = "rules";
// Five texts: a name, then four status words. For example, "Cost" and the four positive words
// give: Cost: consistent, fully determined, monotone, symmetric
constinit const std::string_view kToolCheckHeading = "%s: %s, %s, %s, %s";
constinit const std::string_view kToolCheckConsistent = "consistent";
constinit const std::string_view kToolCheckInconsistent = "INCONSISTENT";
constinit const std::string_view kToolCheckDetermined = "fully determined";
constinit const std::string_view kToolCheckOpen = "NOT FULLY DETERMINED";
constinit const std::string_view kToolCheckMonotone = "monotone";
constinit const std::string_view kToolCheckNotMonotone = "not monotone";
constinit const std::string_view kToolCheckSymmetric = "symmetric";
constinit const std::string_view kToolCheckNotSymmetric = "not symmetric";
// The same fields as kToolInfoFunction, indented by two spaces.
constinit const std::string_view kToolCheckRules = "  rules %d, entered %d, determined %s%%";
constinit const std::string_view kToolCheckInconsistentRules = "Inconsistent rules:";
// Indented four spaces, with two spaces after the rule number and an ASCII "->". kEditRuleText
// uses the "→" character instead.
constinit const std::string_view kToolCheckRuleLine = "    #%d  %s -> %s";
// Three counts in the same order as kRptSummary: checked, sound, needing attention.
constinit const std::string_view kToolCheckSummary =
    "Functions checked: %d; sound: %d; needing attention: %d";
// A name, two counts, then a text for the weights flag, such as kYes or kNo.
constinit const std::string_view kToolWeightsHeading =
    "%s (rules %d, entered %d, uses weights: %s)";
constinit const std::string_view kToolWeightsInput = "input";
// Column labels ending in a lone "%" after a space. kRptWeightsRequired and its two companions
// below are the same words without it.
constinit const std::string_view kToolWeightsRequired = "required %";
constinit const std::string_view kToolWeightsActual = "actual %";
constinit const std::string_view kToolWeightsNormalised = "normalised %";
constinit const std::string_view kToolDotUnreadable = "not a graph in the dot language";
// The %s is the reason text that follows the colon.
constinit const std::string_view kToolGraphvizFailed = "Graphviz could not draw the tree: %s";
constinit const std::string_view kToolRenderFormat = "Graphviz cannot render the format \"%s\"";
constinit const std::string_view kToolWhatIfHeading = "Option: %s";
// Same "%s = %s" shape as kEditRuleCondition, held as a separate constant.
constinit const std::string_view kToolWhatIfTop = "%s = %s";
constinit const std::string_view kToolWhatIfAttribute = "attribute";
constinit const std::string_view kToolWhatIfValue = "value";
constinit const std::string_view kToolWhatIfMove = "change";
constinit const std::string_view kToolWhatIfResults = "results on the way up";
constinit const std::string_view kToolWhatIfEffect = "effect";
// Four effect words, one for each way a change can turn out.
constinit const std::string_view kToolWhatIfBetter = "improves";
constinit const std::string_view kToolWhatIfWorse = "spoils";
constinit const std::string_view kToolWhatIfSame = "no change";
constinit const std::string_view kToolWhatIfMixed = "changes";
// Reports (zolm report, the editor's report).
constinit const std::string_view kRptUnknownSection = "Unknown report section \"%s\" (known: %s)";
constinit const std::string_view kRptSectionModel = "Model";
constinit const std::string_view kRptSectionScales = "Scales";
constinit const std::string_view kRptSectionFunctions = "Decision functions";
constinit const std::string_view kRptSectionWeights = "Weights";
constinit const std::string_view kRptSectionOptions = "Options";
constinit const std::string_view kRptSectionStatus = "Status of the functions";
constinit const std::string_view kRptTree = "Tree of attributes";
constinit const std::string_view kRptAttributes = "Attributes";
constinit const std::string_view kRptAttribute = "attribute";
constinit const std::string_view kRptDescription = "description";
constinit const std::string_view kRptScale = "scale";
constinit const std::string_view kRptValue = "value";
constinit const std::string_view kRptMark = "bad/good";
constinit const std::string_view kRptBad = "bad";
constinit const std::string_view kRptGood = "good";
constinit const std::string_view kRptOrder = "Order: %s";
constinit const std::string_view kRptAscending = "ascending";
constinit const std::string_view kRptUnit = "Unit: %s";
constinit const std::string_view kRptNoPicture = "The tree could not be drawn: %s";
// Three integers, then the determined share as text, in the same style as kToolInfoFunction.
constinit const std::string_view kRptFunctionSummary =
    "%d inputs, %d rules, %d entered, determined %s%%";
constinit const std::string_view kRptFunctionWeights = "Weights: %s";
// No placeholder. It spells out the range notation of compact rule rows, with "*", "<=", ">=" and
// "a:b".
constinit const std::string_view kRptCompactNote =
    "Rules merged into rows of value ranges: \"*\" any value, \"<= v\" up to v, \">= v\" from v "
    "on, \"a:b\" from a to b (by the order of the scale).";
constinit const std::string_view kRptEnteredOnly = "Only the rules entered by the user are listed.";
// The rows shown come first and all rows second. For example, 200 and 1024 give: 200 of 1024 rows
// shown; the rest is left out (raise the limit with --max-rules).
constinit const std::string_view kRptCut =
    "%d of %d rows shown; the rest is left out (raise the limit with --max-rules).";
constinit const std::string_view kRptWeightsRequired = "required";
constinit const std::string_view kRptWeightsActual = "actual";
constinit const std::string_view kRptWeightsNormalised = "normalised";
constinit const std::string_view kRptNoFunctions = "The model has no decision functions.";
constinit const std::string_view kRptNoOptions = "The model has no options.";
constinit const std::string_view kRptEvaluation = "Evaluation";
// For example, 1, 50 and 120 give: Evaluation (options 1 to 50 of 120)
constinit const std::string_view kRptEvaluationPart = "Evaluation (options %d to %d of %d)";
constinit const std::string_view kRptUndefined = "undefined";
constinit const std::string_view kRptAnyValue = "any value";
constinit const std::string_view kRptChart = "Chart of the options";
constinit const std::string_view kRptWhatIf = "What if: %s";
constinit const std::string_view kRptSummary = "%d functions checked: %d sound, %d to mend.";
constinit const std::string_view kRptInconsistentRules = "Inconsistent rules: %s";
constinit const std::string_view kRptYes = "yes";
constinit const std::string_view kRptNo = "no";
constinit const std::string_view kRptConsistent = "consistent";
constinit const std::string_view kRptDetermined = "fully determined";
constinit const std::string_view kRptMonotone = "monotone";
constinit const std::string_view kRptSymmetric = "symmetric";
constinit const std::string_view kRptFunction = "function";
constinit const std::string_view kRptDeterminedPercent = "determined %";
// Two adjacent literals that the compiler joins into one text; there is no placeholder.
constinit const std::string_view kRptNoChromium =
    "A PDF is printed by headless Chromium, which is not installed: install the package "
    "\"chromium\" (e.g. apt-get install chromium), or write HTML (-o report.html)";
// The file, then a cause in parentheses, such as a text from kRptExitCode or kRptTimedOut. For
// example: Chromium could not print "r.pdf" (exit code 1)
constinit const std::string_view kRptChromiumFailed = "Chromium could not print \"%s\" (%s)";
constinit const std::string_view kRptExitCode = "exit code %d";
constinit const std::string_view kRptTimedOut = "no PDF after %d seconds";
constinit const std::string_view kRptMaxRules = "--max-rules must be at least 1";

// ---- zolm data files (optdata/data_file.h) and evaluate ----
constinit const std::string_view kDataWordColumn = "column";
constinit const std::string_view kDataWordRow = "row";
constinit const std::string_view kDataDidYouMean = "%s; did you mean \"%s\"?";
// Opens with file and line in the "%s:%d:" form shared by the data texts below. Then come the
// column, the quoted cell, the attribute and a final text in parentheses.
constinit const std::string_view kDataNoValue =
    "%s:%d: column \"%s\": \"%s\" is no value of %s (%s)";
// Wraps a whole message and appends the hint after "; ".
constinit const std::string_view kDataNumbersHint = "%s; value numbers need --values numbers";
// The last two integers bound the value numbers as written. For example, 0 and 4 give "(0 to 4)".
constinit const std::string_view kDataNoValueNumber =
    "%s:%d: column \"%s\": \"%s\" is no value number of %s (%d to %d)";
// After file and line, the third %s takes a noun such as kDataWordColumn or kDataWordRow, then the
// quoted name.
constinit const std::string_view kDataUnknownName =
    "%s:%d: %s \"%s\" names no attribute of the model";
constinit const std::string_view kDataUnknownIgnored =
    "%s:%d: %s \"%s\" names no attribute of the model and is ignored";
constinit const std::string_view kDataSameAttribute =
    "%s:%d: %s \"%s\" names the attribute %s a second time";
// The file, a noun, then the list of basic attributes as one text.
constinit const std::string_view kDataMissing =
    "%s: no %s for the basic attributes %s; --missing undefined leaves them undefined";
// Eight placeholders: the file, then for the first row matches, total and names, then the same
// three for the first column.
constinit const std::string_view kDataLayoutUnclear =
    "%s: cannot tell the layout: %d of %d names in the first row (%s) and %d of %d in the "
    "first column (%s) are attributes of the model; give --layout rows or --layout columns";
// A word that stands where a list of names would otherwise be empty.
constinit const std::string_view kDataNone = "none";
// The count of fields read comes before the count in the header.
constinit const std::string_view kDataTooManyFields = "%s:%d: %d fields, but the header has %d";
constinit const std::string_view kDataOpenQuote = "%s:%d: a quoted field has no closing quote";
constinit const std::string_view kDataNoHeader = "%s: the file is empty";
// Lists four output extensions; a fifth format would need this text changed as well.
constinit const std::string_view kEvalOutputExtension =
    "Cannot tell the output format of \"%s\"; use .csv, .tsv, .json or .jsonl, or give --format";
constinit const std::string_view kEvalOutputIsInput =
    "\"%s\" is an input of this command; write the results to another file";
constinit const std::string_view kEvalCsvAndTab = "--csv and --tab exclude each other";
constinit const std::string_view kEvalStdoutFailed = "Cannot write the result to standard output";
// Same text as kDataDidYouMean, held as a separate constant.
constinit const std::string_view kEvalAttributeDidYouMean = "%s; did you mean \"%s\"?";

// ---- zolm command line ----
constinit const std::string_view kCliErrorLine = "zolm: error: %s";
// Like kCliErrorLine above, it prefixes a lowercase message. For example, kCliErrorLine with
// kCliOutOfMemory gives: zolm: error: out of memory
constinit const std::string_view kCliWarningLine = "zolm: warning: %s";
constinit const std::string_view kCliUsageHint = "Try '%s --help' for more information.";
constinit const std::string_view kCliUnknownCommand = "unknown command '%s'";
// The command names sit in single quotes, unlike the double quotes of most texts here.
constinit const std::string_view kCliDidYouMean = "unknown command '%s'; did you mean '%s'?";
// CLI11's own message about an argument it did not expect, then the option meant.
constinit const std::string_view kCliDidYouMeanOption = "%s; did you mean '%s'?";
// The quoted name comes first, then how many attributes share it.
constinit const std::string_view kToolFindingDuplicateName =
    "the name \"%s\" is used by %d attributes that no link joins";
constinit const std::string_view kToolFindingNoFunction =
    "\"%s\" has inputs but no function, so it cannot be evaluated";
constinit const std::string_view kToolCheckModelFindings = "Model findings: %d";
// Names the same four extensions as kUnknownModelFormat, and kCliUnknownFormatName below names the
// same formats without dots. Adding a format means changing all three.
constinit const std::string_view kCliUnknownModelExtension =
    "Cannot tell the model format of \"%s\" from its extension; use .zlm, .kel, .murn or .json, "
    "or name the format with --from/--to";
constinit const std::string_view kCliUnknownFormatName =
    "Unknown model format \"%s\"; use zlm, kel, murn or json";
// The quoted attribute name comes first, then the count of bad items.
constinit const std::string_view kCliRuleStringItems =
    "Rule string for \"%s\": %d of its items are malformed, name no rule or repeat a rule";
constinit const std::string_view kCliNoRulesLoaded =
    "No rule of \"%s\" applies to the function of \"%s\"";
// The rules loaded, the quoted source, then the count changed. For example, 12, "r.txt" and 3
// give: Loaded 12 rules from "r.txt" (3 changed)
constinit const std::string_view kCliRulesLoaded = "Loaded %d rules from \"%s\" (%d changed)";
// The count needed comes first, the attribute second and the count received last.
constinit const std::string_view kCliWeightsCount =
    "--weights needs %d numbers for the inputs of \"%s\", got %d";
constinit const std::string_view kCliWeightsNumber = "--weights: \"%s\" is not a number";
constinit const std::string_view kCliChangesNotSaved =
    "the changed model was not saved; give -o FILE or --in-place";
constinit const std::string_view kCliWouldOverwrite =
    "\"%s\" is the input model; give --in-place to change it";
constinit const std::string_view kCliOutputIsInput =
    "\"%s\" would overwrite the input file \"%s\"; choose another output";
// Together with kCliWeightsZeroSum below, this states the weight rule: each weight is 0 or more
// and their sum is above 0, as kServeBadWeights also says.
constinit const std::string_view kCliWeightsNegative =
    "--weights: \"%s\" is negative; a weight is 0 or more";
constinit const std::string_view kCliWeightsZeroSum =
    "--weights for \"%s\" sum to 0; at least one weight must be positive";
constinit const std::string_view kCliStdoutFailed = "cannot write to standard output: %s";
constinit const std::string_view kCliOutOfMemory = "out of memory";
constinit const std::string_view kCliPictureExtension =
    "Cannot tell the picture format of \"%s\"; use .svg or .png, or give --format";
constinit const std::string_view kCliDataNeedsOption = "--data needs --option NAME";
// Four texts: the rule as typed, the input count, the attribute, then the input names. The " = "
// part sits in the text, not in an argument.
constinit const std::string_view kCliRuleForm =
    "--rule \"%s\": give the values of the %d inputs of \"%s\" (%s), comma-separated, then = "
    "and its value";
// The typed rule comes first, then the bad value, the attribute and a final text in parentheses.
constinit const std::string_view kCliRuleNoValue = "--rule \"%s\": \"%s\" is no value of %s (%s)";
constinit const std::string_view kCliVersion = "zolm %s";
constinit const std::string_view kCliStdoutNeedsTo = "writing to standard output needs --to FORMAT";

// ---- Model editor server ----
constinit const std::string_view kServeListening = "Model editor: %s";
constinit const std::string_view kServeStop = "Press Ctrl+C to stop.";
// The quoted file name is the only argument.
constinit const std::string_view kServeNewModel =
    "New model: \"%s\" does not exist yet; the editor starts an empty model and Save writes it "
    "there";
constinit const std::string_view kCliNewExists =
    "\"%s\" exists already; zolm new writes only a new file";
constinit const std::string_view kServeUnsaved = "the editor stopped with unsaved changes";
// The recovery file name is passed twice: once where the changes are, once in the command that
// opens them.
constinit const std::string_view kServeRecoveryWritten =
    "the editor stopped with unsaved changes; they are in \"%s\" (zolm serve \"%s\" opens them)";
constinit const std::string_view kServeRecoveryFailed =
    "the editor stopped with unsaved changes, and they could not be written to \"%s\": %s";
constinit const std::string_view kServeRecoveryFound =
    "\"%s\" holds unsaved changes of an earlier run: zolm serve \"%s\" opens them";
constinit const std::string_view kServeStopped =
    "The editor has stopped; the change was not applied";
// The host text comes first and the port number second.
constinit const std::string_view kServeCannotListen = "Cannot listen on %s port %d";
constinit const std::string_view kServeForbidden = "Missing or wrong editor token";
constinit const std::string_view kServeBadHost = "Requests must be addressed to the local host";
// The %d is the byte limit of a request body.
constinit const std::string_view kServeTooLarge = "Request body too large (at most %d bytes)";
constinit const std::string_view kServeNotFound = "No such request: %s %s";
constinit const std::string_view kServeMalformedJson = "Malformed JSON: %s";
constinit const std::string_view kServeMissingField = "Missing or invalid field \"%s\"";
constinit const std::string_view kServeNoAttribute = "No attribute with id %d";
constinit const std::string_view kServeNoFunction = "Attribute \"%s\" has no decision function";
constinit const std::string_view kServeNoRule = "Attribute \"%s\" has no rule %d";
// Five integers and a name: rule number, attribute, low, high, and the last scale index. For
// example, 4, "Cost", 2, 5 and 3 give: Rule 4 of "Cost": 2..5 is no interval of its scale (0..3)
constinit const std::string_view kServeBadInterval =
    "Rule %d of \"%s\": %d..%d is no interval of its scale (0..%d)";
// States the same weight rule as kCliWeightsNegative and kCliWeightsZeroSum, with the count of
// numbers needed.
constinit const std::string_view kServeBadWeights =
    "Weights of \"%s\": %d numbers, not negative, not all zero, are needed";
constinit const std::string_view kServeNoScale = "Attribute \"%s\" has no scale of named values";
constinit const std::string_view kServeNoValue = "Attribute \"%s\" has no value %d";
constinit const std::string_view kServeLastValues = "Attribute \"%s\" needs at least %d values";
constinit const std::string_view kServeEmptyName = "A name must not be empty";
// No count or index, only the quoted attribute name.
constinit const std::string_view kServeBadGroups =
    "Values of \"%s\": bad values must lie together at the worse end and good values at the "
    "better end";
constinit const std::string_view kServeNoValueId = "Attribute \"%s\" has no value with id %d";
constinit const std::string_view kServeStale =
    "The model was changed in another window; the change was not applied";
constinit const std::string_view kServeNoOption = "No option with id %d";
constinit const std::string_view kServeDuplicateAttribute =
    "An attribute named \"%s\" exists already";
constinit const std::string_view kServeDuplicateValue = "\"%s\" has a value named \"%s\" already";
constinit const std::string_view kServeDuplicateOption = "An option named \"%s\" exists already";
constinit const std::string_view kServeNotBasic =
    "\"%s\" is not a basic attribute: its values are evaluated";
constinit const std::string_view kServeCannotMove = "\"%s\" cannot move there";
constinit const std::string_view kServeBadFormat = "Unknown format \"%s\"";
constinit const std::string_view kServeNothingToUndo = "Nothing to undo";
constinit const std::string_view kServeNothingToRedo = "Nothing to redo";
// The quoted attribute name is the only argument.
constinit const std::string_view kServeBadProjection =
    "A projection needs two different inputs of \"%s\" and a value for every other input";
// The lower bound 1 is fixed in the text, and only the upper limit is an argument. For example,
// 5000 and 1000 give: Cannot show 5000 rules at once: a page holds 1 to 1000 rules
constinit const std::string_view kServeRulePage =
    "Cannot show %d rules at once: a page holds 1 to %d rules";
// The field, the two bounds, then the raw text received, which is a %s so that input which is not
// a number can show as it came.
constinit const std::string_view kServeBadNumber =
    "Field \"%s\" must be a whole number from %d to %d, not %s";
// The character is shown by its code. For example, "name" and 9 give: Field "name" holds a control
// character (code 9); names and texts cannot carry it
constinit const std::string_view kServeControlChar =
    "Field \"%s\" holds a control character (code %d); names and texts cannot carry it";
constinit const std::string_view kServeModelControlChar =
    "The model holds a control character (code %d) in \"%s\"; its files cannot carry it";
// Begins with the same "Malformed JSON:" words as kServeMalformedJson.
constinit const std::string_view kServeTooDeep = "Malformed JSON: nested deeper than %d levels";
constinit const std::string_view kServeHeaderTooLarge = "Request header too large";
constinit const std::string_view kServeNetworkWarning =
    "the editor listens on %s: it is reachable from the network, protected only by the token "
    "in its address";
// The three filters accepted appear after the colon.
constinit const std::string_view kServeBadRuleFilter =
    "Unknown rule filter \"%s\": entered, derived or inconsistent";

// ---- Model edits ----
constinit const std::string_view kEditRuleConflicts =
    "Rule %d of \"%s\" contradicts %d other entered rule(s): a rule with better inputs must not "
    "have a worse value";
// Same "%s = %s" shape as kToolWhatIfTop, held as a separate constant.
constinit const std::string_view kEditRuleCondition = "%s = %s";
// The "→" is not ASCII; with the usual UTF-8 encoding it takes three bytes, so size() here exceeds
// the count of characters.
constinit const std::string_view kEditRuleText = "%s → %s";
// The quoted file comes first and the reason second.
constinit const std::string_view kServeSaveRestoreFailed =
    "Saving failed after \"%s\" was written and it could not be put back: %s";

}  // namespace zolm::msg
