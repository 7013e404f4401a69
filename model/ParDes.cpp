/*
 * Turns raw parameter values into display texts: formatParameterValue picks a rule by display
 * type, which is either a lookup in a fixed list or a short calculation. An entry's position in
 * its list is the value it stands for, so inserting, removing or moving one changes the text of
 * the values after it. The lists are built on first use and only read afterwards, so calls may
 * come in any order. The public name getters read the same lists as the display types; category
 * names use the same lookup but have no display type.
 */
#include "model/ParDes.h"

namespace
{
// Callers pass the value on unchecked and rely on the array's own bounds handling: with the two
// entries of switchStates, 1 gives "ON", while 2 and -1 both give the empty text.
juce::String listed (const juce::StringArray& texts, int value)
{
    return texts[value];   // "" outside the list
}

// Both ends are included, and the prefix and suffix bring their own spaces: ("Mod ", 1, 16, "
// Amount") yields "Mod 1 Amount" to "Mod 16 Amount".
juce::StringArray numberedTexts (const char* prefix, int first, int last, const char* suffix = "")
{
    juce::StringArray texts;

    // The number must become a juce::String before the first +; a const char* plus an int would
    // move the pointer instead of joining texts.
    for (int n = first; n <= last; ++n)
        texts.add (prefix + juce::String (n) + suffix);

    return texts;
}

// Each list is a function-local static: the language guarantees that it is constructed once, even
// when two threads make the first call together. Returning a reference to it spares a copy per
// lookup and stays valid because the array is const and lives until the program ends.
const juce::StringArray& latchModes()      { static const juce::StringArray t { "Normal", "Split A|B", "Stack A+B" }; return t; }
const juce::StringArray& arpModes()        { static const juce::StringArray t { "Up", "Down", "Up + Down", "Assign", "Random" }; return t; }
const juce::StringArray& arpRanges()       { static const juce::StringArray t { "1 Octave", "2 Octaves", "3 Octaves" }; return t; }
const juce::StringArray& glideModes()      { static const juce::StringArray t { "FixRate", "FixRate A", "FixTime", "FixTime A" }; return t; }
const juce::StringArray& switchStates()    { static const juce::StringArray t { "OFF", "ON" }; return t; }
const juce::StringArray& keyModes()        { static const juce::StringArray t { "Low Note", "High Note", "Last Note", "Paraphonic" }; return t; }
// The CV inputs start at value 2 here but at 3 in seqPlaySources, so the two lists cannot stand in
// for each other.
const juce::StringArray& gateSources()     { static const juce::StringArray t { "Keyboard", "Ext Audio", "CV 1", "CV 2", "CV 3", "CV 4" }; return t; }
const juce::StringArray& filterModes()     { static const juce::StringArray t { "Flt 1", "Filt 2", " F1 + F2", "Osc Split" }; return t; }
const juce::StringArray& longShort()       { static const juce::StringArray t { "Long", "Short" }; return t; }
const juce::StringArray& seqPlayModes()    { static const juce::StringArray t { "Normal", "Step", "Play Once" }; return t; }
const juce::StringArray& seqPlaySources()  { static const juce::StringArray t { "Sequencer", "Key", "Ext In", "CV 1", "CV 2", "CV 3", "CV 4" }; return t; }
const juce::StringArray& seqDirections()   { static const juce::StringArray t { "Forward", "Reverse", "PingPong", "Random" }; return t; }
const juce::StringArray& seqLengths()      { static const juce::StringArray t { "16 x 16", "32 x 8" }; return t; }

const juce::StringArray& noteLetters()
{
    static const juce::StringArray t { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return t;
}

const juce::StringArray& clockDivisions()
{
    static const juce::StringArray t { "Half Note", "Quarter Note", "1/8", "1/8 Half Swing", "1/8 Full Swing",
                                       "1/8 Triplet", "1/16", "1/16 Half Swing", "1/16 Full Swing",
                                       "1/16 Triplet", "1/32" };
    return t;
}

// Runs from the shortest time to the longest, the opposite direction to lfoSyncs: value 0 is a
// 64th here and 32 quarters there.
const juce::StringArray& delaySyncs()
{
    static const juce::StringArray t { "64th", "32nd", "32nd.", "16th", "16th.", "8th", "8th.", "1/4",
                                       "Dotted 1/4.", "1/2", "1/2.", "Whole" };
    return t;
}

const juce::StringArray& lfoSyncs()
{
    static const juce::StringArray t { "32 Qrtr", "16 Qrtr", "8 Qrtr", "6 Qrtr", "4 Qrtr", "3 Qrtr", "1/2 Note",
                                       "Qrtr Dot", "1 Qrtr", "Qrtr Trip", "8th", "8th Trip", "16th",
                                       "16th Trip", "32nd", "32nd Trip" };
    return t;
}

const juce::StringArray& lfoShapes()
{
    static const juce::StringArray t { "Triangle", "Rev. Sawtooth", "Sawtooth", "Square", "Pulse 1", "Pulse 2",
                                       "Pulse 3", "Random" };
    return t;
}

const juce::StringArray& waveTables()
{
    static const juce::StringArray t { "Tines", "Mellow", "Church", "Muted", "Nasal", "Boing", "Gothic", "Ahhh",
                                       "Shrill", "Ohhhh", "Buzzzz", "Meh" };
    return t;
}

// The twelve waveTables names recur here in the same order, plain from value 6 and as "Super"
// versions from 18. So table 2, "Church", is shape 8, and its super version is 20. Some super
// names are spelled shorter, so they cannot be derived by adding a prefix.
const juce::StringArray& oscShapes()
{
    static const juce::StringArray t { "Off", "Sawtooth", "Super Saw", "Pulse", "Triangle", "Sine", "Tines",
                                       "Mellow", "Church", "Muted", "Nasal", "Boing", "Gothic", "Ahhh", "Shrill",
                                       "Ohhhh", "Buzzzz", "Meh", "Super Tines", "Super Mellow", "Super Church",
                                       "Super Muted", "Super Nasal", "Super Boing", "Super Gothic", "Super Ahhh",
                                       "Super Shrll", "Super Ohhh", "SuperBuzzz", "SuperMeh", "Red Noise",
                                       "White Noise", "Violet Noise" };
    return t;
}

const juce::StringArray& modSources()
{
    // The lambda runs once, as part of the static's initialisation, so the list can be extended
    // with generated entries and still be const for everyone who reads it.
    static const juce::StringArray t = []
    {
        juce::StringArray texts { "Off", "Osc 1", "Osc 2", "Osc 3", "Osc 4", "LFO 1", "LFO 2", "LFO 3", "LFO 4",
                                  "Flt 1 Env", "Flt 2 Env", "VCA Env", "Env 4", "Env 5", "Pitchbend", "Mod Wheel",
                                  "Slider 1 Pos.", "Slider 2 Pos.", "Slider 1 Press.", "Slider 2 Press.",
                                  "Aftertouch", "CC#2 Breath", "CC#2 Foot Pedal", "CC#2 Expression", "Velocity",
                                  "Note Number", "Random", "DC", "Audio Out", "Ext Audio In", "Env Follower",
                                  "Peak hold", "CV Input 1", "CV Input 2", "CV Input 3", "CV Input 4" };
        // The 36 literal entries take values 0 to 35, so "Seq Track 1" is 36 and "Seq Track 16" is
        // 51.
        texts.addArray (numberedTexts ("Seq Track ", 1, 16));
        return texts;
    }();
    return t;
}

const juce::StringArray& modDestinations()
{
    static const juce::StringArray t = []
    {
        juce::StringArray texts { "Off", "Osc 1 Freq", "Osc 2 Freq", "Osc 3 Freq", "Osc 4 Freq", "Osc All Freq",
                                  "Osc 1 Level", "Osc 2 Level", "Osc 3 Level", "Osc 4 Level", "Osc 1 Shape Mod",
                                  "Osc 2 Shape Mod", "Osc 3 Shape Mod", "Osc 4 Shape Mod", "Osc All Shape Mod",
                                  "Sub Osc Level", "Osc 1 FM", "Osc 2 FM", "Osc 3 FM", "Osc 4 FM", "Osc All FM",
                                  "Osc 1 AM", "Osc 2 AM", "Osc 3 AM", "Osc 4 AM", "Osc All AM", "Osc 1 Slop",
                                  "Osc 2 Slop", "Osc 3 Slop", "Osc 4 Slop", "Osc All Slop", "Air", "Girth",
                                  "Hack", "Decimate", "Drive", "F1 Cutoff", "F1 Resonance", "F2 Cutoff",
                                  "F2 Resonance", "F2 LP-Notch-HP", "F2 Normal-BP", "Filter Out Mix",
                                  "Serial-Parallel", "VCA", "Pan", "Distortion", "Feedback Amount",
                                  "Feedback Tuning", "Delay 1 Amount", "Delay 2 Amount", "Delay 3 Amount",
                                  "Delay 4 Amount", "Delay 1 Time", "Delay 2 Time", "Delay 3 Time", "Delay 4 Time",
                                  "Delay All Time", "Delay 1 Feedback", "Delay 2 Feedback", "Delay 3 Feedback",
                                  "Delay 4 Feedback", "Delay 1 Pan", "Delay 2 Pan", "Delay 3 Pan", "Delay 4 Pan",
                                  "LFO 1 Freq", "LFO 2 Freq", "LFO 3 Freq", "LFO 4 Freq", "LFO 1 Amount",
                                  "LFO 2 Amount", "LFO 3 Amount", "LFO 4 Amount", "F1 Env Amount",
                                  "F2 Env Amount", "Amp Env Amount", "Env 4 Amount", "Env 5 Amount",
                                  "F1 Env Attack", "F2 Env Attack", "Amp Env Attack", "Env 4 Attack",
                                  "Env 5 Attack", "All Env Attack", "F1 Env Decay", "F2 Env Decay",
                                  "Amp Env Decay", "Env 4 Decay", "Env 5 Decay", "All Env Decay",
                                  "F1 Env Release", "F2 Env Release", "Amp Env Release", "Env 4 Release",
                                  "Env 5 Release", "All Env Release" };
        // The order of these calls fixes the values. The literals fill 0 to 96, then "Mod 1
        // Amount" starts at 97, "Ext CV Out 1" at 113, "Seq 1 Ch Out 1" at 117 and "Seq 2 Ch Out
        // 1" at 133, which leaves 149 for "Sequencer Note". A literal added above would shift them
        // all.
        texts.addArray (numberedTexts ("Mod ", 1, 16, " Amount"));
        texts.addArray (numberedTexts ("Ext CV Out ", 1, 4));
        texts.addArray (numberedTexts ("Seq 1 Ch Out ", 1, 16));
        texts.addArray (numberedTexts ("Seq 2 Ch Out ", 1, 16));
        texts.add ("Sequencer Note");
        return texts;
    }();
    return t;
}

// Indexed by the category itself, 0 to 25, so the number of entries has to agree with
// NUM_PROGRAM_CATEGORIES; the menu's item ids are one higher.
const juce::StringArray& categoryNames()
{
    static const juce::StringArray t { "- Not Assigned -", "Keys", "Organs", "Strings", "Soft Lead", "Bright Lead",
                                       "Res Lead", "Sync", "Soft Bass", "Bright Bass", "Res Bass", "Sub Bass",
                                       "Brass", "Instruments", "Evolution", "Motion", "Synth", "Vox", "Bells",
                                       "Harmonics", "Sequence", "Percussion", "Noise", "Sound FX", "Pads",
                                       "Arpeggiator" };
    return t;
}
} // namespace

// Shifted values are computed in 64 bits so that no int value can overflow.
juce::String ParDes::formatParameterValue (int displayType, int value)
{
    // List types give the empty text outside their list, but the types that print a number (0, 6,
    // 21, 22, 23 and 25) accept any int, so a text coming back does not prove that the value is in
    // the parameter's range.
    switch (displayType)
    {
        case 0:  return juce::String (value);
        case 1:  return listed (latchModes(), value);
        case 2:  return listed (arpModes(), value);
        case 3:  return listed (arpRanges(), value);
        case 4:  return value <= 3 ? juce::String (value) : juce::String();   // arpeggiator repeats
        case 5:  return listed (clockDivisions(), value);
        case 6:  return juce::String (value) + " bpm";
        case 7:  return getModDestinationName (value);
        case 8:  return listed (delaySyncs(), value);
        case 9:  return listed (glideModes(), value);
        case 10: return listed (lfoSyncs(), value);
        case 11: return listed (lfoShapes(), value);
        case 12: return listed (switchStates(), value);
        case 13: return getNoteName (value);
        case 14: return getOscShapeName (value);
        case 15: return listed (waveTables(), value);
        case 16: return getSemitoneText (value);
        case 17: return getModSourceName (value);
        case 18: return getNoteName (value);
        case 19: return listed (keyModes(), value);
        // Stored values are offset so that the middle reads as zero: here 0 shows "-127", 127
        // shows "0" and 254 shows "127". The next two types work alike with their zero at 50 and
        // 64.
        case 21: return juce::String ((juce::int64) value - 127);   // bipolar amounts
        case 22: return juce::String ((juce::int64) value - 50);    // fine tune
        case 23: return juce::String ((juce::int64) value - 64);    // shape modulation
        case 24: return listed (gateSources(), value);
        case 25: return getSerParMixText (value);
        case 26: return listed (filterModes(), value);
        case 27: return listed (longShort(), value);
        case 28: return listed (seqPlayModes(), value);
        case 29: return listed (seqPlaySources(), value);
        case 30: return listed (seqDirections(), value);
        case 31: return listed (seqLengths(), value);
        default: return {};   // type 20 and unknown types
    }
}

juce::String ParDes::getNoteName (int value)
{
    // Without this, the remainder and quotient of a negative value would still form a text: -12
    // would give "C-1", and -1 a bare "0" with no letter.
    if (value < 0)
        return {};

    // The remainder picks the letter and the quotient is the octave, counted from 0: 61 is 5 * 12
    // + 1, hence "C#5". There is no upper limit; 127 gives "G10".
    return noteLetters()[value % 12] + juce::String (value / 12);
}

juce::String ParDes::getModSourceName (int value)       { return listed (modSources(), value); }
juce::String ParDes::getModDestinationName (int value)  { return listed (modDestinations(), value); }
juce::String ParDes::getOscShapeName (int value)        { return listed (oscShapes(), value); }
juce::String ParDes::getCategoryName (int category)     { return listed (categoryNames(), category); }

juce::String ParDes::getSemitoneText (int value)
{
    // The whole octaves are answered before the general rule, which would otherwise write 12 as
    // "12 Semitones" and leave 24 empty, since its range ends at 23.
    if (value == 0)  return "OFF";
    if (value == 12) return "1 Octave";
    if (value == 24) return "2 Octaves";

    // Only 1 to 11 and 13 to 23 get a number here; negative values and those from 25 up give the
    // empty text.
    return juce::isPositiveAndBelow (value, 24) ? juce::String (value) + " Semitones" : juce::String();
}

juce::String ParDes::getSerParMixText (int value)
{
    // The two shares always add up to 127, so 0 is fully S ("S: 127 P: 0") and 127 fully P ("S: 0
    // P: 127").
    return "S: " + juce::String (127 - (juce::int64) value) + " P: " + juce::String (value);
}
