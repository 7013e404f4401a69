#pragma once

class LibBut;

// Told when a librarian button is pressed, or the mouse enters or leaves it, with its id.
class LibButListener
{
public:
    virtual ~LibButListener() = default;
    virtual void libButClicked (LibBut* button, int id) = 0;
    virtual void libButEntered (LibBut* button, int id) = 0;
    virtual void libButExited (LibBut* button, int id) = 0;
};
