#pragma once

class LibBut;

// The ids librarian buttons carry; one id may sit on buttons of several windows.
enum LibButId
{
    LIBBUT_NO = 1200,
    LIBBUT_DONE = 1201,
    LIBBUT_CANCEL = 1202,
    LIBBUT_RENAME = 1203,
    LIBBUT_DELETE = 1204,
    LIBBUT_CLEAR_ALL = 1205,
    LIBBUT_APPLY = 1206,
    LIBBUT_ADD_CURRENT = 1207,
    LIBBUT_SAVE = 1209,
    LIBBUT_LOAD_PRESETS = 1211,
    LIBBUT_PAGE_LIBRARY = 1217,
    LIBBUT_PAGE_PRESET_BANK = 1218,
    LIBBUT_SET_CURRENT = 1316,
    LIBBUT_LOAD_LIBRARY = 1319
};

// One button of a librarian page's row: its text, its id and the help line shown while the mouse
// is over it.
struct LibButRow
{
    const char* text;
    int id;
    const char* help;
};

// Told when a librarian button is pressed, or the mouse enters or leaves it, with its id.
class LibButListener
{
public:
    virtual ~LibButListener() = default;
    virtual void libButClicked (LibBut* button, int id) = 0;
    virtual void libButEntered (LibBut* button, int id) = 0;
    virtual void libButExited (LibBut* button, int id) = 0;
};
