#include "registrar.h"

#include "filetypes.h"
#include "programtable.h"

bool RunFileTypeRegistrar(const QString& appFolder)
{
    if (!CanRegisterFileTypes())
        return false;
    // The same entries as the reader tool's file-type button, so either may be used.
    return RegisterBookFileTypes(ProgramExecutablePath(kProgramReader, appFolder));
}
