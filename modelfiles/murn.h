// Reading and writing models in the MURN exchange format.
//
// MURN is a flat XML document of the system's dialect, without header line,
// whose document element is "MODEL": the model's name and description, one
// SCALE per distinct scale (named after the first attribute that uses it),
// one ATTRIBUTE per attribute of the tree in pre-order (each naming its
// parent and its scale), one FUNCTION per decision function as a list of
// rules by value names, and one OPTION per option with the values of the
// basic attributes by value name. It carries no settings and no weights, and
// a rule's interval travels as its lower value only.
//
// The reader takes the children of MODEL in document order, so a scale must
// come before the attributes that use it, a parent before its children, and
// attributes before their functions and option values. Every scale
// reference gives the attribute its own copy of the named scale; an
// attribute that gains an input after its function was read loses that
// function (its rule table was built for fewer inputs).
//
// Bad and good values: a scale value carries GROUP "BAD" when it is bad and
// "GOOD" when it is good (both when the thresholds meet on it); the reader
// sets each threshold at the inner end of its group, by the scale's order.
//
// Option values: a single value is written as its name and "" or "*" as
// "*"; a set of several values is written as the names of its members joined
// by ";". The reader takes the whole text as one value name first, else
// splits it at ";" into names. The writer writes names only when they read
// back to the same values (no name of that scale holds ";", none is empty,
// none repeats an earlier name), otherwise "*".
// Each value read is stored as the value character of its index, at the
// position of its OPTION among the model's options.
//
// Both directions switch the XML unit to documents without header for their
// duration and restore the standard header and UTF-8 mode afterwards, also
// when they fail. Files are written as UTF-8 without byte-order mark, CR LF
// after every line; reading goes through the foundation's decoder.
#pragma once

#include <string>

#include "foundation/textfile.h"

namespace zolm {

class TZolmModel;

// Reads the MURN file FN into AModel: the attribute tree is replaced (the
// model is cleared), option names are appended, and the attributes are
// linked at the end. EFileError when the file cannot be read, EXmlError for
// a document that is not of the dialect (a header line included), and
// EZolmError for a document element other than "MODEL" ("Unsupported file
// format:"FN""), an unknown function, an ATTRLIST that does not match the
// inputs, a function on an attribute that cannot have one, or a value name
// that is not on the scale. A failure leaves what was read before it in the
// model.
void LoadFromMurnFile(TZolmModel& AModel, const std::string& FN);

// The same from lines in memory; AName stands for the file name in the
// format error.
void LoadMurnFromStringList(TZolmModel& AModel, const TextLines& AList, const std::string& AName);

// Writes AModel as the MURN file FN; afterwards `Modified` is false. The
// format names every value, so EZolmError when an option value of a basic
// attribute, or an argument or lower value of a rule, is no value of its
// scale (a rule table built for fewer inputs than the attribute has now
// included), and whenever the text written would not read back (the reader's
// error inside "MURN cannot carry this model: ..."); nothing is written then. A function of an
// attribute that cannot have one holds no rule and is left out, since no reader takes it.
void SaveToMurnFile(TZolmModel& AModel, const std::string& FN);

// Writes the MURN document into AList (cleared first); afterwards `Modified`
// is false.
void SaveMurnToStringList(TZolmModel& AModel, TextLines& AList);

}  // namespace zolm
