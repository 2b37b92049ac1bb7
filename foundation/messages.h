// The message texts of the system, kept apart from the code.
//
// Every unit formats its error and report texts from this table with
// zolm::Format ("%f" prints two decimals). Each unit owns one section;
// keep the texts exactly as users and stored files see them.
#pragma once

#include <string_view>

namespace zolm::msg {

// ---- Platform (files, conversions, ranges) ----
inline constexpr std::string_view kCannotOpenFile = "Cannot open file \"%s\". %s";
inline constexpr std::string_view kCannotCreateFile = "Cannot create file \"%s\". %s";
inline constexpr std::string_view kInvalidInteger = "'%s' is not a valid integer value";
inline constexpr std::string_view kInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr std::string_view kInvalidBoolean = "\"%s\" is not a valid Boolean value";
inline constexpr std::string_view kRangeCheckError = "Range check error";

// ---- Lists ----
inline constexpr std::string_view kListIndexOutOfBounds = "List index out of bounds (%d)";
inline constexpr std::string_view kListCapacityOutOfBounds = "List capacity out of bounds (%d)";
inline constexpr std::string_view kObjListDuplicates = "Object list does not allow duplicates";
inline constexpr std::string_view kStrListDuplicates = "String list does not allow duplicates";
inline constexpr std::string_view kSortedListError = "Operation not allowed on sorted list";
inline constexpr std::string_view kUndefinedCompareObj = "%s: undefined CompareObj method";

// ---- XML ----
inline constexpr std::string_view kXmlErrorPrefix = "Error reading XML around line %d: ";
inline constexpr std::string_view kXmlMissingHeader = "Missing or unrecognized XML header";
inline constexpr std::string_view kXmlTagExpected = "A tag expected instead of text \"%s\"";
inline constexpr std::string_view kXmlUnterminatedTag = "Unterminated tag \"%s\"";
inline constexpr std::string_view kXmlExpectingOpeningTag =
    "Expecting an opening tag instead of \"</%s>\"";
inline constexpr std::string_view kXmlMissingTag = "Missing tag \"</%s>\"";
inline constexpr std::string_view kXmlExpectingTerminatingTag =
    "Expecting terminating tag \"</%s>\" instead of \"</%s>\"";

// ---- Model ----
inline constexpr std::string_view kRuleTableMismatch =
    "The rule table does not match the inputs of the function";
// Model objects, registry and lists.
inline constexpr std::string_view kZolmObjectString = "Class=\"%s\", Name=\"%s\"";
inline constexpr std::string_view kZolmListIndexOutOfBounds =
    "List index \"%d\" is out of bounds [0,%d]";
inline constexpr std::string_view kZolmAlreadyDestroyed =
    "Trying to destroy an already destroyed object \"%s\"";
inline constexpr std::string_view kZolmPendingObjects = "%d pending objects upon exit";
// An assertion failure of the model module: the message, then the module.
inline constexpr std::string_view kZolmAssertion = "%s (ZolmMod)";
// Attributes, model and decision functions.
inline constexpr std::string_view kUnknownAttributeValue = "Unknown attribute value \"%s\": \"%s\"";
inline constexpr std::string_view kNullName = "NULL";
inline constexpr std::string_view kRootName = "Root";
inline constexpr std::string_view kUndefinedScale = "<undefined>";
inline constexpr std::string_view kFunctRules = "Rules:";
inline constexpr std::string_view kFunctDetermined = "determined:";
inline constexpr std::string_view kFunctTooLarge =
    "The decision function of \"%s\" is too large: %s rules (at most %d)";
inline constexpr std::string_view kMoreThanInteger = "more than 2147483647";
inline constexpr std::string_view kRuleEntryTooShort = "Invalid rule entry \"%s\"";
// Model files.
inline constexpr std::string_view kUnsupportedFileFormat = "Unsupported file format:\"%s\"";
inline constexpr std::string_view kUnsupportedStringFormat = "Unsupported string format";
inline constexpr std::string_view kSavedListName = "SavedList";
// Evaluation.
inline constexpr std::string_view kLinkCycle =
    "Attribute \"%s\" depends on itself through linked attributes";
// MURN exchange format.
inline constexpr std::string_view kMurnUnknownFunction = "Unknown function \"%s\"";
inline constexpr std::string_view kMurnFunctionParameters =
    "Error in function parameters \"%s\": \"%s\"";
inline constexpr std::string_view kMurnCannotCreateFunction = "Cannot create function \"%s\"";
inline constexpr std::string_view kMurnNoValueName =
    "Option value \"%s\" of attribute \"%s\" is not a value of its scale";
inline constexpr std::string_view kMurnNoRuleName =
    "Rule %d of the function of \"%s\" holds a value that is not on its scale";

// ---- Function status report ----
inline constexpr std::string_view kReportNotDetermined = "Function is not fully determined: %f%%";
inline constexpr std::string_view kReportDescendingScales =
    "Function space uses %d descending scales; scale reversal is advised";
inline constexpr std::string_view kReportUnmappedValues = "Function does not map to value(s): %s";
inline constexpr std::string_view kReportInconsistentRules = "Function has %d inconsistent rule(s)";
inline constexpr std::string_view kReportNoInfluence =
    "Attribute %s does not influence function value";
inline constexpr std::string_view kReportEqualValues =
    "Attribute \"%s\": values '%s' and '%s' equally affect function value";

// ---- Option data ----
inline constexpr std::string_view kDataReadError =
    "Data read error: [Attribute %d, Option %d] Value \"%s\"";
inline constexpr std::string_view kOptDataTooLarge =
    "Option data too large: more than %d cells needed for %d attributes and %d options";

// ---- Program ----
inline constexpr std::string_view kUsageText =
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
inline constexpr std::string_view kCommandLineError = "%s error: %s";
inline constexpr std::string_view kRunError = "Error: %s";
inline constexpr std::string_view kModelFileRequired = "Input required: ZOLm model file";
inline constexpr std::string_view kOptionsFileRequired = "Input required: Options data file";
inline constexpr std::string_view kEmptyFormatSetting = "Empty format setting";
inline constexpr std::string_view kUnknownFormatSetting = "Unknown format setting: -%s";
inline constexpr std::string_view kOutOfMemory = "Out of memory";
inline constexpr std::string_view kUnexpectedError = "Unexpected internal error";
inline constexpr std::string_view kStdoutWriteError = "Cannot write to standard output";
inline constexpr std::string_view kProgramSettings = "Program settings:";
inline constexpr std::string_view kProgramArguments = "Program arguments:";
inline constexpr std::string_view kSettingLine = " %s: %s";
inline constexpr std::string_view kYes = "yes";
inline constexpr std::string_view kNo = "no";
inline constexpr std::string_view kSettingVerbose = "Verbose";
inline constexpr std::string_view kSettingSaveOnly = "Save only";
inline constexpr std::string_view kSettingKeepOptions = "Keep options";
inline constexpr std::string_view kArgumentLine = "%2d. %s: %s";
inline constexpr std::string_view kFormatSettingsText = "-%s -%s -%s -%s -%s";

// ---- Run steps ----
inline constexpr std::string_view kLoadingModel = "Loading ZOLm model: %s";
inline constexpr std::string_view kModelLoaded =
    "Loaded: Attributes %d (%d basic, %d aggregate), Scales %d, Functions %d, Options %d";
inline constexpr std::string_view kLoadedOptionsDeleted = "Loaded options deleted";
inline constexpr std::string_view kModelFileFormat = "ZOLm file format settings: %s";
inline constexpr std::string_view kLoadingOptions = "Loading options from %s";
inline constexpr std::string_view kInputFileFormat = "Input file format settings: %s";
inline constexpr std::string_view kLoadedOptions = "Loaded options: %d";
inline constexpr std::string_view kEvaluatedOptions = "Evaluated options: %d";
inline constexpr std::string_view kSavingOptions = "Saving options to %s";
inline constexpr std::string_view kOutputFileFormat = "Output file format settings: %s";
inline constexpr std::string_view kSavedOptions = "Saved options: %d";

// ---- Program: outputs, warnings and error lines ----
inline constexpr std::string_view kOutputIsDataFile =
    "Output file would overwrite the option data file and drop its unknown attributes: \"%s\"";
inline constexpr std::string_view kOutputIsModelFile =
    "Output file would overwrite the ZOLm model file: \"%s\"";
inline constexpr std::string_view kUnknownAttributesIgnored =
    "Warning: \"%s\": unknown attributes ignored: %s";
// Ends an error message cut to its first code points.
inline constexpr std::string_view kMessageCut = "...";

// ---- KEL ----
inline constexpr std::string_view kKelErrorPrefix = "Error reading KEL around line %d: ";
inline constexpr std::string_view kKelUnrecognizedSection = "Unrecognized section \"%s\"";
inline constexpr std::string_view kKelChainAttributes =
    "Input file contains chain attributes, which will not be automatically linked by ZOLm.";
inline constexpr std::string_view kKelMoreGroups =
    "Input file contains more than one group of functions. ZOLm will use only the first one.";
inline constexpr std::string_view kKelDistributions =
    "Input file includes distributions, which are anly partially supported by ZOLm. Some data "
    "may be lost.";

// ---- Python package ----
inline constexpr std::string_view kPyUnknownValueForm =
    "Unknown value form \"%s\" (expected text, base0 or base1)";
inline constexpr std::string_view kPyUnknownResultForm =
    "Unknown result form \"%s\" (expected text, base0, base1 or set)";
inline constexpr std::string_view kPyUnknownModelFormat = "Unknown model format \"%s\"";
inline constexpr std::string_view kPyUnknownColumns =
    "Columns that name no attribute of the model: %s";
inline constexpr std::string_view kPyColumnShape =
    "Column \"%s\" does not hold one value per option";
inline constexpr std::string_view kPyColumnType =
    "Column \"%s\" has an unsupported data type (kind \"%s\")";
inline constexpr std::string_view kPyValueNotOnScale =
    "Attribute \"%s\", option \"%s\": \"%s\" is not a value of the attribute's scale (%s form)";
inline constexpr std::string_view kPyCellType =
    "Attribute \"%s\", option \"%s\": a cell of type %s is not a value";
inline constexpr std::string_view kPyTooManyOptions = "Too many options to evaluate at once: %d";
inline constexpr std::string_view kPyOutputIsModelFile =
    "\"%s\" is the model file the model was loaded from; writing it would destroy the model";
inline constexpr std::string_view kPyDuplicateColumn = "Two columns are named \"%s\"";


// ---- JSON form of models and model formats ----
inline constexpr std::string_view kJsonSyntax = "Not a JSON model: %s";
inline constexpr std::string_view kJsonWhere = "%s: %s";
inline constexpr std::string_view kJsonRepeatedKey =
    "parse error at line %d, column %d: repeated key \"%s\"";
inline constexpr std::string_view kJsonModelWhere = "JSON model";
inline constexpr std::string_view kJsonSettingsWhere = "settings";
inline constexpr std::string_view kJsonAttributeWhere = "attribute \"%s\"";
inline constexpr std::string_view kJsonScaleValueWhere = "attribute \"%s\", scale value %d";
inline constexpr std::string_view kJsonOptionWhere = "attribute \"%s\", option %d";
inline constexpr std::string_view kJsonRuleWhere = "attribute \"%s\", rule %d";
inline constexpr std::string_view kJsonNotObject = "the document must be a JSON object";
inline constexpr std::string_view kJsonNotAnObject = "%s must be an object";
inline constexpr std::string_view kJsonWrongType = "\"%s\" must be %s";
inline constexpr std::string_view kJsonUnknownKey = "unknown key \"%s\"";
inline constexpr std::string_view kJsonUnknownKeyDidYouMean =
    "unknown key \"%s\"; did you mean \"%s\"?";
inline constexpr std::string_view kJsonMissingKey = "\"%s\" is missing";
inline constexpr std::string_view kJsonFormatName = "\"format\" must be \"%s\"";
inline constexpr std::string_view kJsonVersion =
    "version %d is not supported (this program reads version %d)";
inline constexpr std::string_view kJsonNulChar = "\"%s\" holds a character 0";
inline constexpr std::string_view kJsonIntRange = "\"%s\" must be an integer from %d to %d";
inline constexpr std::string_view kJsonRuleCount = "rule table has %d rules, expected %d";
inline constexpr std::string_view kJsonNoRuleTable =
    "has rules but cannot carry a rule table (that needs a scale of two or more values and "
    "inputs with such scales)";
inline constexpr std::string_view kJsonWhenCount =
    "\"when\" has %d values, expected %d (one per input)";
inline constexpr std::string_view kJsonWhenMismatch =
    "\"when\" gives %s for input \"%s\", expected %s (rules run in canonical order: the "
    "first input most significant, the last varying fastest)";
inline constexpr std::string_view kJsonThenMismatch =
    "\"then\" gives %s, but \"low\" and \"high\" give %s";
inline constexpr std::string_view kJsonNoOutput = "neither \"low\" nor \"then\" is given";
inline constexpr std::string_view kJsonUnknownValue = "\"%s\" is no value of the scale";
inline constexpr std::string_view kJsonValueIndex = "value %d is not on the scale (%d values)";
inline constexpr std::string_view kJsonNoScale = "values need a scale";
// Model formats.
inline constexpr std::string_view kUnknownModelFormat =
    "Unknown model format of \"%s\": the name must end in .zlm, .kel, .murn or .json";
inline constexpr std::string_view kMemoryName = "<memory>";
// Option values past the model's option count (name, values held, noun, option count, noun).
inline constexpr std::string_view kStrayOptionValues =
    "attribute \"%s\": %d %s for %d %s; the rest is ignored";
inline constexpr std::string_view kOneOptionValue = "option value";
inline constexpr std::string_view kOptionValues = "option values";
inline constexpr std::string_view kOneOption = "option";
inline constexpr std::string_view kOptions = "options";
inline constexpr std::string_view kFormatLoses =
    "%s cannot carry %s: the written file leaves them out or changes them";
inline constexpr std::string_view kFormatReadBack =
    "%s cannot carry this model: the text written would read back with the error: %s";
inline constexpr std::string_view kLossModelText = "the model's name and description";
inline constexpr std::string_view kLossTree = "the attribute tree as it is";
inline constexpr std::string_view kLossAttNames = "attribute names";
inline constexpr std::string_view kLossAttDescriptions = "attribute descriptions";
inline constexpr std::string_view kLossValueNames = "scale value names";
inline constexpr std::string_view kLossValueDescriptions = "scale value descriptions";
inline constexpr std::string_view kLossScaleOrders = "scale orders and bad and good values";
inline constexpr std::string_view kLossInterval = "the interval flags of scales";
inline constexpr std::string_view kLossFunctions = "decision functions";
inline constexpr std::string_view kLossFunctionDescriptions = "function descriptions";
inline constexpr std::string_view kLossRuleIntervals = "rule intervals (Low..High)";
inline constexpr std::string_view kLossEntered = "the entered marks of rules";
inline constexpr std::string_view kLossWeights = "function weights";
inline constexpr std::string_view kLossFunctionSettings =
    "the consistency and rounding settings of functions";
inline constexpr std::string_view kLossOptionNames = "option names";
inline constexpr std::string_view kLossOptionValues = "option values";
inline constexpr std::string_view kLossMalformedText = "texts that are not UTF-8";
inline constexpr std::string_view kLossSettings = "the model settings";

// ---- zolm toolkit (reports, exports, pictures) ----
inline constexpr std::string_view kToolUnknownAttribute = "Unknown attribute \"%s\" in model \"%s\"";
inline constexpr std::string_view kToolNoFunction = "Attribute \"%s\" has no decision function";
inline constexpr std::string_view kToolUnknownOption = "Unknown option \"%s\" in \"%s\"";
inline constexpr std::string_view kToolInfoDescription = "  %s";
inline constexpr std::string_view kToolInfoCounts =
    "Attributes: %d (%d basic, %d aggregate, %d linked); scales: %d; functions: %d; options: %d; "
    "depth: %d";
inline constexpr std::string_view kToolInfoTree = "Tree (bad values marked (-), good values (+)):";
// In front of a row of a very deep tree, whose upper levels are not drawn.
inline constexpr std::string_view kToolInfoDeepRow = "[level %d] ";
inline constexpr std::string_view kToolInfoFunction = "rules %d, entered %d, determined %s%%";
inline constexpr std::string_view kToolInfoLinked = "linked to %s";
inline constexpr std::string_view kToolInfoNoScale = "no scale";
inline constexpr std::string_view kToolInfoDescending = "descending";
inline constexpr std::string_view kToolInfoUnordered = "unordered";
inline constexpr std::string_view kToolInfoOptions = "Options: %d";
inline constexpr std::string_view kToolInfoNotSelected = "(not selected)";
inline constexpr std::string_view kToolRulesEntered = "entered";
inline constexpr std::string_view kToolRulesCount = "rules";
inline constexpr std::string_view kToolCheckHeading = "%s: %s, %s, %s, %s";
inline constexpr std::string_view kToolCheckConsistent = "consistent";
inline constexpr std::string_view kToolCheckInconsistent = "INCONSISTENT";
inline constexpr std::string_view kToolCheckDetermined = "fully determined";
inline constexpr std::string_view kToolCheckOpen = "NOT FULLY DETERMINED";
inline constexpr std::string_view kToolCheckMonotone = "monotone";
inline constexpr std::string_view kToolCheckNotMonotone = "not monotone";
inline constexpr std::string_view kToolCheckSymmetric = "symmetric";
inline constexpr std::string_view kToolCheckNotSymmetric = "not symmetric";
inline constexpr std::string_view kToolCheckRules = "  rules %d, entered %d, determined %s%%";
inline constexpr std::string_view kToolCheckInconsistentRules = "Inconsistent rules:";
inline constexpr std::string_view kToolCheckRuleLine = "    #%d  %s -> %s";
inline constexpr std::string_view kToolCheckSummary =
    "Functions checked: %d; sound: %d; needing attention: %d";
inline constexpr std::string_view kToolWeightsHeading = "%s (rules %d, entered %d, uses weights: %s)";
inline constexpr std::string_view kToolWeightsInput = "input";
inline constexpr std::string_view kToolWeightsRequired = "required %";
inline constexpr std::string_view kToolWeightsActual = "actual %";
inline constexpr std::string_view kToolWeightsNormalised = "normalised %";
inline constexpr std::string_view kToolDotUnreadable = "not a graph in the dot language";
inline constexpr std::string_view kToolGraphvizFailed = "Graphviz could not draw the tree: %s";
inline constexpr std::string_view kToolRenderFormat = "Graphviz cannot render the format \"%s\"";
inline constexpr std::string_view kToolWhatIfHeading = "Option: %s";
inline constexpr std::string_view kToolWhatIfTop = "%s = %s";
inline constexpr std::string_view kToolWhatIfAttribute = "attribute";
inline constexpr std::string_view kToolWhatIfValue = "value";
inline constexpr std::string_view kToolWhatIfMove = "change";
inline constexpr std::string_view kToolWhatIfResults = "results on the way up";
inline constexpr std::string_view kToolWhatIfEffect = "effect";
inline constexpr std::string_view kToolWhatIfBetter = "improves";
inline constexpr std::string_view kToolWhatIfWorse = "spoils";
inline constexpr std::string_view kToolWhatIfSame = "no change";
inline constexpr std::string_view kToolWhatIfMixed = "changes";
// Reports (zolm report, the editor's report).
inline constexpr std::string_view kRptUnknownSection = "Unknown report section \"%s\" (known: %s)";
inline constexpr std::string_view kRptSectionModel = "Model";
inline constexpr std::string_view kRptSectionScales = "Scales";
inline constexpr std::string_view kRptSectionFunctions = "Decision functions";
inline constexpr std::string_view kRptSectionWeights = "Weights";
inline constexpr std::string_view kRptSectionOptions = "Options";
inline constexpr std::string_view kRptSectionStatus = "Status of the functions";
inline constexpr std::string_view kRptTree = "Tree of attributes";
inline constexpr std::string_view kRptAttributes = "Attributes";
inline constexpr std::string_view kRptAttribute = "attribute";
inline constexpr std::string_view kRptDescription = "description";
inline constexpr std::string_view kRptScale = "scale";
inline constexpr std::string_view kRptValue = "value";
inline constexpr std::string_view kRptMark = "bad/good";
inline constexpr std::string_view kRptBad = "bad";
inline constexpr std::string_view kRptGood = "good";
inline constexpr std::string_view kRptOrder = "Order: %s";
inline constexpr std::string_view kRptAscending = "ascending";
inline constexpr std::string_view kRptUnit = "Unit: %s";
inline constexpr std::string_view kRptNoPicture = "The tree could not be drawn: %s";
inline constexpr std::string_view kRptFunctionSummary =
    "%d inputs, %d rules, %d entered, determined %s%%";
inline constexpr std::string_view kRptFunctionWeights = "Weights: %s";
inline constexpr std::string_view kRptCompactNote =
    "Rules merged into rows of value ranges: \"*\" any value, \"<= v\" up to v, \">= v\" from v "
    "on, \"a:b\" from a to b (by the order of the scale).";
inline constexpr std::string_view kRptEnteredOnly = "Only the rules entered by the user are listed.";
inline constexpr std::string_view kRptCut =
    "%d of %d rows shown; the rest is left out (raise the limit with --max-rules).";
inline constexpr std::string_view kRptWeightsRequired = "required";
inline constexpr std::string_view kRptWeightsActual = "actual";
inline constexpr std::string_view kRptWeightsNormalised = "normalised";
inline constexpr std::string_view kRptNoFunctions = "The model has no decision functions.";
inline constexpr std::string_view kRptNoOptions = "The model has no options.";
inline constexpr std::string_view kRptEvaluation = "Evaluation";
inline constexpr std::string_view kRptEvaluationPart = "Evaluation (options %d to %d of %d)";
inline constexpr std::string_view kRptUndefined = "undefined";
inline constexpr std::string_view kRptAnyValue = "any value";
inline constexpr std::string_view kRptChart = "Chart of the options";
inline constexpr std::string_view kRptWhatIf = "What if: %s";
inline constexpr std::string_view kRptSummary = "%d functions checked: %d sound, %d to mend.";
inline constexpr std::string_view kRptInconsistentRules = "Inconsistent rules: %s";
inline constexpr std::string_view kRptYes = "yes";
inline constexpr std::string_view kRptNo = "no";
inline constexpr std::string_view kRptConsistent = "consistent";
inline constexpr std::string_view kRptDetermined = "fully determined";
inline constexpr std::string_view kRptMonotone = "monotone";
inline constexpr std::string_view kRptSymmetric = "symmetric";
inline constexpr std::string_view kRptFunction = "function";
inline constexpr std::string_view kRptDeterminedPercent = "determined %";
inline constexpr std::string_view kRptNoChromium =
    "A PDF is printed by headless Chromium, which is not installed: install the package "
    "\"chromium\" (e.g. apt-get install chromium), or write HTML (-o report.html)";
inline constexpr std::string_view kRptChromiumFailed = "Chromium could not print \"%s\" (%s)";
inline constexpr std::string_view kRptExitCode = "exit code %d";
inline constexpr std::string_view kRptTimedOut = "no PDF after %d seconds";
inline constexpr std::string_view kRptMaxRules = "--max-rules must be at least 1";

// ---- zolm data files (optdata/data_file.h) and evaluate ----
inline constexpr std::string_view kDataWordColumn = "column";
inline constexpr std::string_view kDataWordRow = "row";
inline constexpr std::string_view kDataDidYouMean = "%s; did you mean \"%s\"?";
inline constexpr std::string_view kDataNoValue = "%s:%d: column \"%s\": \"%s\" is no value of %s (%s)";
inline constexpr std::string_view kDataNumbersHint = "%s; value numbers need --values numbers";
inline constexpr std::string_view kDataNoValueNumber =
    "%s:%d: column \"%s\": \"%s\" is no value number of %s (%d to %d)";
inline constexpr std::string_view kDataUnknownName =
    "%s:%d: %s \"%s\" names no attribute of the model";
inline constexpr std::string_view kDataUnknownIgnored =
    "%s:%d: %s \"%s\" names no attribute of the model and is ignored";
inline constexpr std::string_view kDataSameAttribute =
    "%s:%d: %s \"%s\" names the attribute %s a second time";
inline constexpr std::string_view kDataMissing =
    "%s: no %s for the basic attributes %s; --missing undefined leaves them undefined";
inline constexpr std::string_view kDataLayoutUnclear =
    "%s: cannot tell the layout: %d of %d names in the first row (%s) and %d of %d in the "
    "first column (%s) are attributes of the model; give --layout rows or --layout columns";
inline constexpr std::string_view kDataNone = "none";
inline constexpr std::string_view kDataTooManyFields = "%s:%d: %d fields, but the header has %d";
inline constexpr std::string_view kDataOpenQuote = "%s:%d: a quoted field has no closing quote";
inline constexpr std::string_view kDataNoHeader = "%s: the file is empty";
inline constexpr std::string_view kEvalOutputExtension =
    "Cannot tell the output format of \"%s\"; use .csv, .tsv, .json or .jsonl, or give --format";
inline constexpr std::string_view kEvalOutputIsInput =
    "\"%s\" is an input of this command; write the results to another file";
inline constexpr std::string_view kEvalCsvAndTab = "--csv and --tab exclude each other";
inline constexpr std::string_view kEvalStdoutFailed = "Cannot write the result to standard output";
inline constexpr std::string_view kEvalAttributeDidYouMean = "%s; did you mean \"%s\"?";


// ---- zolm command line ----
inline constexpr std::string_view kCliErrorLine = "zolm: error: %s";
inline constexpr std::string_view kCliWarningLine = "zolm: warning: %s";
inline constexpr std::string_view kCliUsageHint = "Try '%s --help' for more information.";
inline constexpr std::string_view kCliUnknownCommand = "unknown command '%s'";
inline constexpr std::string_view kCliDidYouMean = "unknown command '%s'; did you mean '%s'?";
// CLI11's own message about an argument it did not expect, then the option meant.
inline constexpr std::string_view kCliDidYouMeanOption = "%s; did you mean '%s'?";
inline constexpr std::string_view kToolFindingDuplicateName =
    "the name \"%s\" is used by %d attributes that no link joins";
inline constexpr std::string_view kToolFindingNoFunction =
    "\"%s\" has inputs but no function, so it cannot be evaluated";
inline constexpr std::string_view kToolCheckModelFindings = "Model findings: %d";
inline constexpr std::string_view kCliUnknownModelExtension =
    "Cannot tell the model format of \"%s\" from its extension; use .zlm, .kel, .murn or .json, "
    "or name the format with --from/--to";
inline constexpr std::string_view kCliUnknownFormatName =
    "Unknown model format \"%s\"; use zlm, kel, murn or json";
inline constexpr std::string_view kCliRuleStringItems =
    "Rule string for \"%s\": %d of its items are malformed, name no rule or repeat a rule";
inline constexpr std::string_view kCliNoRulesLoaded = "No rule of \"%s\" applies to the function of \"%s\"";
inline constexpr std::string_view kCliRulesLoaded = "Loaded %d rules from \"%s\" (%d changed)";
inline constexpr std::string_view kCliWeightsCount =
    "--weights needs %d numbers for the inputs of \"%s\", got %d";
inline constexpr std::string_view kCliWeightsNumber = "--weights: \"%s\" is not a number";
inline constexpr std::string_view kCliChangesNotSaved =
    "the changed model was not saved; give -o FILE or --in-place";
inline constexpr std::string_view kCliWouldOverwrite =
    "\"%s\" is the input model; give --in-place to change it";
inline constexpr std::string_view kCliOutputIsInput =
    "\"%s\" would overwrite the input file \"%s\"; choose another output";
inline constexpr std::string_view kCliWeightsNegative =
    "--weights: \"%s\" is negative; a weight is 0 or more";
inline constexpr std::string_view kCliWeightsZeroSum =
    "--weights for \"%s\" sum to 0; at least one weight must be positive";
inline constexpr std::string_view kCliStdoutFailed = "cannot write to standard output: %s";
inline constexpr std::string_view kCliOutOfMemory = "out of memory";
inline constexpr std::string_view kCliPictureExtension =
    "Cannot tell the picture format of \"%s\"; use .svg or .png, or give --format";
inline constexpr std::string_view kCliDataNeedsOption = "--data needs --option NAME";
inline constexpr std::string_view kCliRuleForm =
    "--rule \"%s\": give the values of the %d inputs of \"%s\" (%s), comma-separated, then = "
    "and its value";
inline constexpr std::string_view kCliRuleNoValue = "--rule \"%s\": \"%s\" is no value of %s (%s)";
inline constexpr std::string_view kCliVersion = "zolm %s";
inline constexpr std::string_view kCliStdoutNeedsTo = "writing to standard output needs --to FORMAT";


// ---- Model editor server ----
inline constexpr std::string_view kServeListening = "Model editor: %s";
inline constexpr std::string_view kServeStop = "Press Ctrl+C to stop.";
inline constexpr std::string_view kServeNewModel =
    "New model: \"%s\" does not exist yet; the editor starts an empty model and Save writes it there";
inline constexpr std::string_view kCliNewExists = "\"%s\" exists already; zolm new writes only a new file";
inline constexpr std::string_view kServeUnsaved = "the editor stopped with unsaved changes";
inline constexpr std::string_view kServeRecoveryWritten =
    "the editor stopped with unsaved changes; they are in \"%s\" (zolm serve \"%s\" opens them)";
inline constexpr std::string_view kServeRecoveryFailed =
    "the editor stopped with unsaved changes, and they could not be written to \"%s\": %s";
inline constexpr std::string_view kServeRecoveryFound =
    "\"%s\" holds unsaved changes of an earlier run: zolm serve \"%s\" opens them";
inline constexpr std::string_view kServeStopped = "The editor has stopped; the change was not applied";
inline constexpr std::string_view kServeCannotListen = "Cannot listen on %s port %d";
inline constexpr std::string_view kServeForbidden = "Missing or wrong editor token";
inline constexpr std::string_view kServeBadHost = "Requests must be addressed to the local host";
inline constexpr std::string_view kServeTooLarge = "Request body too large (at most %d bytes)";
inline constexpr std::string_view kServeNotFound = "No such request: %s %s";
inline constexpr std::string_view kServeMalformedJson = "Malformed JSON: %s";
inline constexpr std::string_view kServeMissingField = "Missing or invalid field \"%s\"";
inline constexpr std::string_view kServeNoAttribute = "No attribute with id %d";
inline constexpr std::string_view kServeNoFunction = "Attribute \"%s\" has no decision function";
inline constexpr std::string_view kServeNoRule = "Attribute \"%s\" has no rule %d";
inline constexpr std::string_view kServeBadInterval =
    "Rule %d of \"%s\": %d..%d is no interval of its scale (0..%d)";
inline constexpr std::string_view kServeBadWeights =
    "Weights of \"%s\": %d numbers, not negative, not all zero, are needed";
inline constexpr std::string_view kServeNoScale = "Attribute \"%s\" has no scale of named values";
inline constexpr std::string_view kServeNoValue = "Attribute \"%s\" has no value %d";
inline constexpr std::string_view kServeLastValues =
    "Attribute \"%s\" needs at least %d values";
inline constexpr std::string_view kServeEmptyName = "A name must not be empty";
inline constexpr std::string_view kServeBadGroups =
    "Values of \"%s\": bad values must lie together at the worse end and good values at the "
    "better end";
inline constexpr std::string_view kServeNoValueId = "Attribute \"%s\" has no value with id %d";
inline constexpr std::string_view kServeStale =
    "The model was changed in another window; the change was not applied";
inline constexpr std::string_view kServeNoOption = "No option with id %d";
inline constexpr std::string_view kServeDuplicateAttribute = "An attribute named \"%s\" exists already";
inline constexpr std::string_view kServeDuplicateValue = "\"%s\" has a value named \"%s\" already";
inline constexpr std::string_view kServeDuplicateOption = "An option named \"%s\" exists already";
inline constexpr std::string_view kServeNotBasic = "\"%s\" is not a basic attribute: its values are evaluated";
inline constexpr std::string_view kServeCannotMove = "\"%s\" cannot move there";
inline constexpr std::string_view kServeBadFormat = "Unknown format \"%s\"";
inline constexpr std::string_view kServeNothingToUndo = "Nothing to undo";
inline constexpr std::string_view kServeNothingToRedo = "Nothing to redo";
inline constexpr std::string_view kServeBadProjection =
    "A projection needs two different inputs of \"%s\" and a value for every other input";
inline constexpr std::string_view kServeRulePage =
    "Cannot show %d rules at once: a page holds 1 to %d rules";
inline constexpr std::string_view kServeBadNumber =
    "Field \"%s\" must be a whole number from %d to %d, not %s";
inline constexpr std::string_view kServeControlChar =
    "Field \"%s\" holds a control character (code %d); names and texts cannot carry it";
inline constexpr std::string_view kServeModelControlChar =
    "The model holds a control character (code %d) in \"%s\"; its files cannot carry it";
inline constexpr std::string_view kServeTooDeep =
    "Malformed JSON: nested deeper than %d levels";
inline constexpr std::string_view kServeHeaderTooLarge = "Request header too large";
inline constexpr std::string_view kServeNetworkWarning =
    "the editor listens on %s: it is reachable from the network, protected only by the token "
    "in its address";
inline constexpr std::string_view kServeBadRuleFilter =
    "Unknown rule filter \"%s\": entered, derived or inconsistent";

// ---- Model edits ----
inline constexpr std::string_view kEditRuleConflicts =
    "Rule %d of \"%s\" contradicts %d other entered rule(s): a rule with better inputs must not "
    "have a worse value";
inline constexpr std::string_view kEditRuleCondition = "%s = %s";
inline constexpr std::string_view kEditRuleText = "%s → %s";
inline constexpr std::string_view kServeSaveRestoreFailed =
    "Saving failed after \"%s\" was written and it could not be put back: %s";

}  // namespace zolm::msg
