// The module's exception classes: Error and one subclass per unit of the library, and the
// translation of the library's exceptions into them.
#include <exception>

#include "foundation/errors.h"
#include "foundation/lists.h"
#include "model/object.h"
#include "modelfiles/kel.h"
#include "python/bindings.h"
#include "xml/xml_error.h"

namespace zolm::python {

// Builds Error under Python's Exception and one subclass per library error; the objects are static
// because the translator lambda still uses them after this function returns.
void RegisterErrors(py::module_& m) {
  static py::exception<Exception> error(m, "Error", PyExc_Exception);
  // Each unit's error class; FileError is also an OSError.
  static py::exception<EZolmError> model(m, "ModelError", error.ptr());
  static py::exception<EXmlError> xml(m, "XmlError", error.ptr());
  static py::exception<EKelError> kel(m, "KelError", error.ptr());
  static py::exception<EListError> list(m, "ListError", error.ptr());
  static py::exception<EConvertError> convert(m, "ConvertError", error.ptr());
  static py::exception<ERangeError> range(m, "RangeError", error.ptr());
  // FileError needs two bases, Error and OSError, which py::exception cannot give, so the class is
  // made by calling type(name, bases, body) directly.
  py::dict body;
  body["__module__"] = "zolm";
  body["__doc__"] = "A file that cannot be opened, read or created.";
  // release() hands the new class's reference to the static handle, so the class stays alive for
  // the translator.
  static py::handle file =
      py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type))(
          "FileError", py::make_tuple(error, py::handle(PyExc_OSError)), body)
          .release();
  m.attr("FileError") = file;
  // With __module__ set to "zolm", the classes print as zolm.Error, zolm.ModelError and so on.
  error.attr("__module__") = "zolm";
  for (const char* n :
       {"ModelError", "XmlError", "KelError", "ListError", "ConvertError", "RangeError"}) {
    m.attr(n).attr("__module__") = "zolm";
  }
  // Handlers are tried top down, so a derived class must stay above its base, with Exception last;
  // a null pointer does nothing, and any other exception passes on to pybind11's other
  // translators.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const EFileError& e) {
      PyErr_SetString(file.ptr(), e.what());
    } catch (const EZolmError& e) {
      model(e.what());
    } catch (const EXmlError& e) {
      xml(e.what());
    } catch (const EKelError& e) {
      kel(e.what());
    } catch (const EListError& e) {
      list(e.what());
    } catch (const EConvertError& e) {
      convert(e.what());
    } catch (const ERangeError& e) {
      range(e.what());
    } catch (const Exception& e) {
      error(e.what());
    }
  });
}

}  // namespace zolm::python
