/*
 * Holds the registered application object in a file-level pointer; services() throws until
 * registerServices has set it.
 */
#include "appshared/AppServices.h"

#include <stdexcept>

namespace app {
namespace {

AppServices* g_services = nullptr;

}  // namespace

AppServices* services() {
    if (!g_services) throw std::logic_error("no application object");
    return g_services;
}

void registerServices(AppServices* s) { g_services = s; }

}  // namespace app
