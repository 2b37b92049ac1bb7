// The names of the message texts of the system, in one section per unit. The texts themselves
// are the table in messages.cpp, apart from the code: a changed text rebuilds that one file, a
// new name the users of this header.
//
// Every unit formats its error and report texts from the table with zolm::Format ("%f" prints
// two decimals).
#pragma once

#include <string_view>

namespace zolm::msg {

// ---- Platform (files, conversions, ranges) ----
extern const std::string_view kCannotOpenFile;
// Together with kCannotOpenFile above, these are formatted by the text file code with a path and
// the system's error description. ReadFileBytes uses the open text for a failed open or read.
// TextFileWriter uses the create text for every failure while writing, a failed close or rename at
// commit included, and it names the path as given rather than the target of a followed symbolic
// link.
extern const std::string_view kCannotCreateFile;
extern const std::string_view kInvalidInteger;
extern const std::string_view kInvalidFloat;
extern const std::string_view kInvalidBoolean;
extern const std::string_view kRangeCheckError;

// ---- Lists ----
extern const std::string_view kListIndexOutOfBounds;
extern const std::string_view kListCapacityOutOfBounds;
extern const std::string_view kObjListDuplicates;
extern const std::string_view kStrListDuplicates;
extern const std::string_view kSortedListError;
extern const std::string_view kUndefinedCompareObj;

// ---- XML ----
extern const std::string_view kXmlErrorPrefix;
extern const std::string_view kXmlMissingHeader;
extern const std::string_view kXmlTagExpected;
extern const std::string_view kXmlUnterminatedTag;
extern const std::string_view kXmlExpectingOpeningTag;
extern const std::string_view kXmlMissingTag;
extern const std::string_view kXmlExpectingTerminatingTag;

// ---- Model ----
extern const std::string_view kRuleTableMismatch;
// Model objects, registry and lists.
extern const std::string_view kZolmObjectString;
extern const std::string_view kZolmListIndexOutOfBounds;
extern const std::string_view kZolmAlreadyDestroyed;
extern const std::string_view kZolmPendingObjects;
// An assertion failure of the model module: the message, then the module.
extern const std::string_view kZolmAssertion;
// Attributes, model and decision functions.
extern const std::string_view kUnknownAttributeValue;
extern const std::string_view kNullName;
extern const std::string_view kRootName;
extern const std::string_view kUndefinedScale;
extern const std::string_view kFunctRules;
extern const std::string_view kFunctDetermined;
extern const std::string_view kFunctTooLarge;
extern const std::string_view kMoreThanInteger;
extern const std::string_view kRuleEntryTooShort;
// Model files.
extern const std::string_view kUnsupportedFileFormat;
extern const std::string_view kUnsupportedStringFormat;
extern const std::string_view kSavedListName;
// Evaluation.
extern const std::string_view kLinkCycle;
// MURN exchange format.
extern const std::string_view kMurnUnknownFunction;
extern const std::string_view kMurnFunctionParameters;
extern const std::string_view kMurnCannotCreateFunction;
extern const std::string_view kMurnNoValueName;
extern const std::string_view kMurnNoRuleName;

// ---- Function status report ----
extern const std::string_view kReportNotDetermined;
extern const std::string_view kReportDescendingScales;
extern const std::string_view kReportUnmappedValues;
extern const std::string_view kReportInconsistentRules;
extern const std::string_view kReportNoInfluence;
extern const std::string_view kReportEqualValues;

// ---- Option data ----
extern const std::string_view kDataReadError;
extern const std::string_view kOptDataTooLarge;

// ---- Program ----
extern const std::string_view kUsageText;
extern const std::string_view kCommandLineError;
extern const std::string_view kRunError;
extern const std::string_view kModelFileRequired;
extern const std::string_view kOptionsFileRequired;
extern const std::string_view kEmptyFormatSetting;
extern const std::string_view kUnknownFormatSetting;
extern const std::string_view kOutOfMemory;
extern const std::string_view kUnexpectedError;
extern const std::string_view kStdoutWriteError;
extern const std::string_view kProgramSettings;
extern const std::string_view kProgramArguments;
extern const std::string_view kSettingLine;
extern const std::string_view kYes;
extern const std::string_view kNo;
extern const std::string_view kSettingVerbose;
extern const std::string_view kSettingSaveOnly;
extern const std::string_view kSettingKeepOptions;
extern const std::string_view kArgumentLine;
extern const std::string_view kFormatSettingsText;

// ---- Run steps ----
extern const std::string_view kLoadingModel;
extern const std::string_view kModelLoaded;
extern const std::string_view kLoadedOptionsDeleted;
extern const std::string_view kModelFileFormat;
extern const std::string_view kLoadingOptions;
extern const std::string_view kInputFileFormat;
extern const std::string_view kLoadedOptions;
extern const std::string_view kEvaluatedOptions;
extern const std::string_view kSavingOptions;
extern const std::string_view kOutputFileFormat;
extern const std::string_view kSavedOptions;

// ---- Program: outputs, warnings and error lines ----
extern const std::string_view kOutputIsDataFile;
extern const std::string_view kOutputIsModelFile;
extern const std::string_view kUnknownAttributesIgnored;
// Ends an error message cut to its first code points.
extern const std::string_view kMessageCut;

// ---- KEL ----
extern const std::string_view kKelErrorPrefix;
extern const std::string_view kKelUnrecognizedSection;
extern const std::string_view kKelChainAttributes;
extern const std::string_view kKelMoreGroups;
extern const std::string_view kKelDistributions;

// ---- Python package ----
extern const std::string_view kPyUnknownValueForm;
extern const std::string_view kPyUnknownResultForm;
extern const std::string_view kPyUnknownModelFormat;
extern const std::string_view kPyUnknownColumns;
extern const std::string_view kPyColumnShape;
extern const std::string_view kPyColumnType;
extern const std::string_view kPyValueNotOnScale;
extern const std::string_view kPyCellType;
extern const std::string_view kPyTooManyOptions;
extern const std::string_view kPyOutputIsModelFile;
extern const std::string_view kPyDuplicateColumn;

// ---- JSON form of models and model formats ----
extern const std::string_view kJsonSyntax;
extern const std::string_view kJsonWhere;
extern const std::string_view kJsonRepeatedKey;
extern const std::string_view kJsonModelWhere;
extern const std::string_view kJsonSettingsWhere;
extern const std::string_view kJsonAttributeWhere;
extern const std::string_view kJsonScaleValueWhere;
extern const std::string_view kJsonOptionWhere;
extern const std::string_view kJsonRuleWhere;
extern const std::string_view kJsonNotObject;
extern const std::string_view kJsonNotAnObject;
extern const std::string_view kJsonWrongType;
extern const std::string_view kJsonUnknownKey;
extern const std::string_view kJsonUnknownKeyDidYouMean;
extern const std::string_view kJsonMissingKey;
extern const std::string_view kJsonFormatName;
extern const std::string_view kJsonVersion;
extern const std::string_view kJsonNulChar;
extern const std::string_view kJsonIntRange;
extern const std::string_view kJsonRuleCount;
extern const std::string_view kJsonNoRuleTable;
extern const std::string_view kJsonWhenCount;
extern const std::string_view kJsonWhenMismatch;
extern const std::string_view kJsonThenMismatch;
extern const std::string_view kJsonNoOutput;
extern const std::string_view kJsonUnknownValue;
extern const std::string_view kJsonValueIndex;
extern const std::string_view kJsonNoScale;
// Model formats.
extern const std::string_view kUnknownModelFormat;
extern const std::string_view kMemoryName;
// Option values past the model's option count (name, values held, noun, option count, noun).
extern const std::string_view kStrayOptionValues;
extern const std::string_view kOneOptionValue;
extern const std::string_view kOptionValues;
extern const std::string_view kOneOption;
extern const std::string_view kOptions;
extern const std::string_view kFormatLoses;
extern const std::string_view kFormatReadBack;
extern const std::string_view kLossModelText;
extern const std::string_view kLossTree;
extern const std::string_view kLossAttNames;
extern const std::string_view kLossAttDescriptions;
extern const std::string_view kLossValueNames;
extern const std::string_view kLossValueDescriptions;
extern const std::string_view kLossScaleOrders;
extern const std::string_view kLossInterval;
extern const std::string_view kLossFunctions;
extern const std::string_view kLossFunctionDescriptions;
extern const std::string_view kLossRuleIntervals;
extern const std::string_view kLossEntered;
extern const std::string_view kLossWeights;
extern const std::string_view kLossFunctionSettings;
extern const std::string_view kLossOptionNames;
extern const std::string_view kLossOptionValues;
extern const std::string_view kLossMalformedText;
extern const std::string_view kLossSettings;

// ---- zolm toolkit (reports, exports, pictures) ----
extern const std::string_view kToolUnknownAttribute;
extern const std::string_view kToolNoFunction;
extern const std::string_view kToolUnknownOption;
extern const std::string_view kToolInfoDescription;
extern const std::string_view kToolInfoCounts;
extern const std::string_view kToolInfoTree;
// In front of a row of a very deep tree, whose upper levels are not drawn.
extern const std::string_view kToolInfoDeepRow;
extern const std::string_view kToolInfoFunction;
extern const std::string_view kToolInfoLinked;
extern const std::string_view kToolInfoNoScale;
extern const std::string_view kToolInfoDescending;
extern const std::string_view kToolInfoUnordered;
extern const std::string_view kToolInfoOptions;
extern const std::string_view kToolInfoNotSelected;
extern const std::string_view kToolRulesEntered;
extern const std::string_view kToolRulesCount;
extern const std::string_view kToolCheckHeading;
extern const std::string_view kToolCheckConsistent;
extern const std::string_view kToolCheckInconsistent;
extern const std::string_view kToolCheckDetermined;
extern const std::string_view kToolCheckOpen;
extern const std::string_view kToolCheckMonotone;
extern const std::string_view kToolCheckNotMonotone;
extern const std::string_view kToolCheckSymmetric;
extern const std::string_view kToolCheckNotSymmetric;
extern const std::string_view kToolCheckRules;
extern const std::string_view kToolCheckInconsistentRules;
extern const std::string_view kToolCheckRuleLine;
extern const std::string_view kToolCheckSummary;
extern const std::string_view kToolWeightsHeading;
extern const std::string_view kToolWeightsInput;
extern const std::string_view kToolWeightsRequired;
extern const std::string_view kToolWeightsActual;
extern const std::string_view kToolWeightsNormalised;
extern const std::string_view kToolDotUnreadable;
extern const std::string_view kToolGraphvizFailed;
extern const std::string_view kToolRenderFormat;
extern const std::string_view kToolWhatIfHeading;
extern const std::string_view kToolWhatIfTop;
extern const std::string_view kToolWhatIfAttribute;
extern const std::string_view kToolWhatIfValue;
extern const std::string_view kToolWhatIfMove;
extern const std::string_view kToolWhatIfResults;
extern const std::string_view kToolWhatIfEffect;
extern const std::string_view kToolWhatIfBetter;
extern const std::string_view kToolWhatIfWorse;
extern const std::string_view kToolWhatIfSame;
extern const std::string_view kToolWhatIfMixed;
// Reports (zolm report, the editor's report).
extern const std::string_view kRptUnknownSection;
extern const std::string_view kRptSectionModel;
extern const std::string_view kRptSectionScales;
extern const std::string_view kRptSectionFunctions;
extern const std::string_view kRptSectionWeights;
extern const std::string_view kRptSectionOptions;
extern const std::string_view kRptSectionStatus;
extern const std::string_view kRptTree;
extern const std::string_view kRptAttributes;
extern const std::string_view kRptAttribute;
extern const std::string_view kRptDescription;
extern const std::string_view kRptScale;
extern const std::string_view kRptValue;
extern const std::string_view kRptMark;
extern const std::string_view kRptBad;
extern const std::string_view kRptGood;
extern const std::string_view kRptOrder;
extern const std::string_view kRptAscending;
extern const std::string_view kRptUnit;
extern const std::string_view kRptNoPicture;
extern const std::string_view kRptFunctionSummary;
extern const std::string_view kRptFunctionWeights;
extern const std::string_view kRptCompactNote;
extern const std::string_view kRptEnteredOnly;
extern const std::string_view kRptCut;
extern const std::string_view kRptWeightsRequired;
extern const std::string_view kRptWeightsActual;
extern const std::string_view kRptWeightsNormalised;
extern const std::string_view kRptNoFunctions;
extern const std::string_view kRptNoOptions;
extern const std::string_view kRptEvaluation;
extern const std::string_view kRptEvaluationPart;
extern const std::string_view kRptUndefined;
extern const std::string_view kRptAnyValue;
extern const std::string_view kRptChart;
extern const std::string_view kRptWhatIf;
extern const std::string_view kRptSummary;
extern const std::string_view kRptInconsistentRules;
extern const std::string_view kRptYes;
extern const std::string_view kRptNo;
extern const std::string_view kRptConsistent;
extern const std::string_view kRptDetermined;
extern const std::string_view kRptMonotone;
extern const std::string_view kRptSymmetric;
extern const std::string_view kRptFunction;
extern const std::string_view kRptDeterminedPercent;
extern const std::string_view kRptNoChromium;
extern const std::string_view kRptChromiumFailed;
extern const std::string_view kRptExitCode;
extern const std::string_view kRptTimedOut;
extern const std::string_view kRptMaxRules;

// ---- zolm data files (optdata/data_file.h) and evaluate ----
extern const std::string_view kDataWordColumn;
extern const std::string_view kDataWordRow;
extern const std::string_view kDataDidYouMean;
extern const std::string_view kDataNoValue;
extern const std::string_view kDataNumbersHint;
extern const std::string_view kDataNoValueNumber;
extern const std::string_view kDataUnknownName;
extern const std::string_view kDataUnknownIgnored;
extern const std::string_view kDataSameAttribute;
extern const std::string_view kDataMissing;
extern const std::string_view kDataLayoutUnclear;
extern const std::string_view kDataNone;
extern const std::string_view kDataTooManyFields;
extern const std::string_view kDataOpenQuote;
extern const std::string_view kDataNoHeader;
extern const std::string_view kEvalOutputExtension;
extern const std::string_view kEvalOutputIsInput;
extern const std::string_view kEvalCsvAndTab;
extern const std::string_view kEvalStdoutFailed;
extern const std::string_view kEvalAttributeDidYouMean;

// ---- zolm command line ----
extern const std::string_view kCliErrorLine;
extern const std::string_view kCliWarningLine;
extern const std::string_view kCliUsageHint;
extern const std::string_view kCliUnknownCommand;
extern const std::string_view kCliDidYouMean;
// CLI11's own message about an argument it did not expect, then the option meant.
extern const std::string_view kCliDidYouMeanOption;
extern const std::string_view kToolFindingDuplicateName;
extern const std::string_view kToolFindingNoFunction;
extern const std::string_view kToolCheckModelFindings;
extern const std::string_view kCliUnknownModelExtension;
extern const std::string_view kCliUnknownFormatName;
extern const std::string_view kCliRuleStringItems;
extern const std::string_view kCliNoRulesLoaded;
extern const std::string_view kCliRulesLoaded;
extern const std::string_view kCliWeightsCount;
extern const std::string_view kCliWeightsNumber;
extern const std::string_view kCliChangesNotSaved;
extern const std::string_view kCliWouldOverwrite;
extern const std::string_view kCliOutputIsInput;
extern const std::string_view kCliWeightsNegative;
extern const std::string_view kCliWeightsZeroSum;
extern const std::string_view kCliStdoutFailed;
extern const std::string_view kCliOutOfMemory;
extern const std::string_view kCliPictureExtension;
extern const std::string_view kCliDataNeedsOption;
extern const std::string_view kCliRuleForm;
extern const std::string_view kCliRuleNoValue;
extern const std::string_view kCliVersion;
extern const std::string_view kCliStdoutNeedsTo;

// ---- Model editor server ----
extern const std::string_view kServeListening;
extern const std::string_view kServeStop;
extern const std::string_view kServeNewModel;
extern const std::string_view kCliNewExists;
extern const std::string_view kServeUnsaved;
extern const std::string_view kServeRecoveryWritten;
extern const std::string_view kServeRecoveryFailed;
extern const std::string_view kServeRecoveryFound;
extern const std::string_view kServeStopped;
extern const std::string_view kServeCannotListen;
extern const std::string_view kServeForbidden;
extern const std::string_view kServeBadHost;
extern const std::string_view kServeTooLarge;
extern const std::string_view kServeNotFound;
extern const std::string_view kServeMalformedJson;
extern const std::string_view kServeMissingField;
extern const std::string_view kServeNoAttribute;
extern const std::string_view kServeNoFunction;
extern const std::string_view kServeNoRule;
extern const std::string_view kServeBadInterval;
extern const std::string_view kServeBadWeights;
extern const std::string_view kServeNoScale;
extern const std::string_view kServeNoValue;
extern const std::string_view kServeLastValues;
extern const std::string_view kServeEmptyName;
extern const std::string_view kServeBadGroups;
extern const std::string_view kServeNoValueId;
extern const std::string_view kServeStale;
extern const std::string_view kServeNoOption;
extern const std::string_view kServeDuplicateAttribute;
extern const std::string_view kServeDuplicateValue;
extern const std::string_view kServeDuplicateOption;
extern const std::string_view kServeNotBasic;
extern const std::string_view kServeCannotMove;
extern const std::string_view kServeBadFormat;
extern const std::string_view kServeNothingToUndo;
extern const std::string_view kServeNothingToRedo;
extern const std::string_view kServeBadProjection;
extern const std::string_view kServeRulePage;
extern const std::string_view kServeBadNumber;
extern const std::string_view kServeControlChar;
extern const std::string_view kServeModelControlChar;
extern const std::string_view kServeTooDeep;
extern const std::string_view kServeHeaderTooLarge;
extern const std::string_view kServeNetworkWarning;
extern const std::string_view kServeBadRuleFilter;

// ---- Model edits ----
extern const std::string_view kEditRuleConflicts;
extern const std::string_view kEditRuleCondition;
extern const std::string_view kEditRuleText;
extern const std::string_view kServeSaveRestoreFailed;

}  // namespace zolm::msg
