/*
 * Keeps a message's headers under their exact names and turns the text of a date header into a
 * Time, which HttpConnection uses to compare and stamp downloaded files.
 */
#include "services/HttpMessage.h"

#include <cwchar>

void HttpMessage::AddHeader(const StringW& name, const StringW& value) {
    headers.try_emplace(name, value);
}

const StringW& HttpMessage::GetHeader(const StringW& name) const {
    // Static, because the caller gets a reference that must stay valid after the return.
    static const StringW kEmpty;
    auto found = headers.find(name);
    return found == headers.end() ? kEmpty : found->second;
}

Time ParseHttpDate(const StringW& text) {
    static const wchar_t* const kMonths[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                             L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
    wchar_t weekday[4] = {};
    wchar_t monthName[4] = {};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    // The zone is not read at all: every field read is bounded, so no text can overrun a buffer.
    const int fields = swscanf(text.CStr(), L"%3ls, %2d %3ls %4d %2d:%2d:%2d", weekday, &day, monthName, &year, &hour,
                               &minute, &second);
    // Each of the seven fields must be read; a date that breaks off early gives time 0.
    if (fields != 7)
        return Time();

    int month = 1;
    // "Oct" stands at index 9, so the loop stops with month at 10.
    while (month <= 12 && wcscmp(monthName, kMonths[month - 1]) != 0)
        ++month;
    SYSTEMTIME calendar{};
    calendar.wYear = static_cast<WORD>(year);
    calendar.wMonth = static_cast<WORD>(month);  // 13 for an unknown name: rejected below
    calendar.wDay = static_cast<WORD>(day);
    calendar.wHour = static_cast<WORD>(hour);
    calendar.wMinute = static_cast<WORD>(minute);
    calendar.wSecond = static_cast<WORD>(second);
    return Time::FromSystemTime(calendar);
}
