#pragma once

// Told of the computer-keyboard player's mouse events, in the coordinates of the player's parent,
// so that the owner can use the player's status line as a drag handle.
class KeyPlayListener
{
public:
    virtual ~KeyPlayListener() = default;
    virtual void keyPlayMouseDown (int x, int y) = 0;
    virtual void keyPlayMouseUp (int x, int y) = 0;
    virtual void keyPlayMouseDrag (int x, int y) = 0;
};
