// The binding sample (binding_sample.h) without a fault: it compiles.
// Built with UNREAD_SIGNATURE, it stands for a compiler whose
// __PRETTY_FUNCTION__ text gives the handler in another form (here: as
// MSVC's __FUNCSIG__), and the handler's name check refuses it. The text is
// read by the window's own headers, so this variant needs a compile of its
// own (the faults of the table share one, binding_faults.cpp).
#ifdef UNREAD_SIGNATURE
#define __PRETTY_FUNCTION__ "auto __cdecl ui::signatureOf<&sample::table::Handlers::FileName_Open>(void)"
#endif
#define BINDING_SAMPLE table
#include "binding_sample.h"
