// Each fault of the binding sample (binding_sample.h) switched on in a
// variant of its own, in the namespace sample::<test's name>: one compile
// reports the check that refuses each (the compile tests
// ui.bindingAtCompileTime.<name> each read their variant's report).
#define BINDING_SAMPLE misspelledControl
#define MISSPELLED_CONTROL
#include "binding_sample.h"
#undef MISSPELLED_CONTROL
#undef BINDING_SAMPLE

#define BINDING_SAMPLE rowsOutOfOrder
#define ROWS_OUT_OF_ORDER
#include "binding_sample.h"
#undef ROWS_OUT_OF_ORDER
#undef BINDING_SAMPLE

#define BINDING_SAMPLE missingEvent
#define MISSING_EVENT
#include "binding_sample.h"
#undef MISSING_EVENT
#undef BINDING_SAMPLE

#define BINDING_SAMPLE crossedHandler
#define CROSSED_HANDLER
#include "binding_sample.h"
#undef CROSSED_HANDLER
#undef BINDING_SAMPLE

#define BINDING_SAMPLE wrongControlClass
#define WRONG_CONTROL_CLASS
#include "binding_sample.h"
#undef WRONG_CONTROL_CLASS
#undef BINDING_SAMPLE

#define BINDING_SAMPLE thirdMenuUnbound
#define THIRD_MENU_UNBOUND
#include "binding_sample.h"
#undef THIRD_MENU_UNBOUND
#undef BINDING_SAMPLE

#define BINDING_SAMPLE actionForNoItem
#define ACTION_FOR_NO_ITEM
#include "binding_sample.h"
#undef ACTION_FOR_NO_ITEM
#undef BINDING_SAMPLE
