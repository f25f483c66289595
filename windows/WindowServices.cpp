/*
 * Holds one process-wide WindowServices, made on first use with only the built edition code set;
 * set replaces it as a whole and get reads it.
 */
#include "windows/WindowServices.h"

#include "app/AppTypeConst.h"

namespace {
WindowServices& current()
{
    static WindowServices s = [] {
        WindowServices d;
        d.editionCode = AppTypeConst::builtEditionCode();
        return d;
    }();
    return s;
}
} // namespace

void WindowServices::set(const WindowServices& services)
{
    current() = services;
}

const WindowServices& WindowServices::get()
{
    return current();
}

bool WindowServices::japaneseEdition()
{
    return Edition::of(current().editionCode).japaneseEnglish;
}
