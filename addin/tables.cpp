/*
 * Holds the texts the add-in hands to Excel and the two tables that arrange them, one for
 * registration and one for the menu. The tables store pointers into the writable arrays, so a text
 * used in several cells exists once, and a count byte written through one cell shows in the
 * others. The code that opens, closes and registers the add-in walks these tables by row and by
 * FunctionText column.
 */
#include "addin/tables.h"

namespace {

// Procedure names, which are also the function texts.
unsigned char textRegMovAvg[] = " RegMovAvg";
unsigned char textWeightMovAvg[] = " WeightMovAvg";
unsigned char textExpMovAvg[] = " ExpMovAvg";
unsigned char textRelStrIndex[] = " RelStrIndex";
unsigned char textPercRange[] = " PercRange";
unsigned char textStandardDeviation[] = " StandardDeviation";
unsigned char textMomentum[] = " Momentum";
unsigned char textOscillator[] = " Oscillator";
unsigned char textCorrelation[] = " Correlation";
unsigned char textRatio[] = " Ratio";
unsigned char textOnBalVolume[] = " OnBalVolume";
unsigned char textLanesStochs[] = " LanesStochs";
unsigned char textKelvaroAbout[] = " KelvaroAbout";

// Type texts: R is a value that may be a reference; A a command answering a boolean.
unsigned char typeTwoValues[] = " RRR";
// The first letter is the result and each further one an argument, so RRRRR is one result and four
// arguments.
unsigned char typeFourValues[] = " RRRRR";
unsigned char typeCommand[] = " A";

// Argument names are separated by commas, and each text must list as many names as its row's type
// text has arguments: two here, for RRR.
unsigned char argumentsDataPeriod[] = " Data (Range),Period";
unsigned char argumentsDataFactor[] = " Data (Range),Weighting Factor";
unsigned char argumentsCorrelation[] = " Data_x's (Range),Data_y's (Range)";
unsigned char argumentsRatio[] = " Data1 (Range),Data2 (Range)";
unsigned char argumentsOnBalVolume[] = " Price (Range),Volume (Range)";
unsigned char argumentsLanesStochs[] = " Data (Range),%K Period,%D Period,%D-Slow Period";

unsigned char macroFunction[] = " 1";  // listed in the function wizard
// Macro type 2 marks a command, and goes with type text A.
unsigned char macroCommand[] = " 2";

unsigned char textKelvaro[] = " Kelvaro";  // the category, and the menu's name for look-up
// Shared by the cells of both tables that have nothing to say.
unsigned char textEmpty[] = " ";
unsigned char shortcutAbout[] = " o";  // Ctrl+o

// The ampersand marks the accelerator key, so this caption is kept apart from the plain name used
// for look-up.
unsigned char menuCaption[] = " &Kelvaro";
unsigned char menuStatus[] = " The Kelvaro XLL Add-In";
unsigned char aboutCaption[] = " &About";
unsigned char aboutStatus[] = " About Kelvaro";
unsigned char textHelp[] = " Help";

}  // namespace

// The columns follow the order of FunctionText. Procedure and function text are the same array in
// each row, so Excel shows a function under its exported name. When adding a row, raise
// FUNCTION_ROWS too: too many rows do not compile, while a count set too high leaves null pointers
// that the loops would read.
unsigned char* const FunctionTable[FUNCTION_ROWS][FUNCTION_TEXTS] = {
    {textRegMovAvg, typeTwoValues, textRegMovAvg, argumentsDataPeriod, macroFunction, textKelvaro, textEmpty},
    {textWeightMovAvg, typeTwoValues, textWeightMovAvg, argumentsDataPeriod, macroFunction, textKelvaro, textEmpty},
    {textExpMovAvg, typeTwoValues, textExpMovAvg, argumentsDataFactor, macroFunction, textKelvaro, textEmpty},
    {textRelStrIndex, typeTwoValues, textRelStrIndex, argumentsDataPeriod, macroFunction, textKelvaro, textEmpty},
    {textPercRange, typeTwoValues, textPercRange, argumentsDataPeriod, macroFunction, textKelvaro, textEmpty},
    {textStandardDeviation, typeTwoValues, textStandardDeviation, argumentsDataPeriod, macroFunction, textKelvaro,
     textEmpty},
    {textMomentum, typeTwoValues, textMomentum, argumentsDataPeriod, macroFunction, textKelvaro, textEmpty},
    {textOscillator, typeTwoValues, textOscillator, argumentsDataPeriod, macroFunction, textKelvaro, textEmpty},
    {textCorrelation, typeTwoValues, textCorrelation, argumentsCorrelation, macroFunction, textKelvaro, textEmpty},
    {textRatio, typeTwoValues, textRatio, argumentsRatio, macroFunction, textKelvaro, textEmpty},
    {textOnBalVolume, typeTwoValues, textOnBalVolume, argumentsOnBalVolume, macroFunction, textKelvaro, textEmpty},
    {textLanesStochs, typeFourValues, textLanesStochs, argumentsLanesStochs, macroFunction, textKelvaro, textEmpty},
    {textKelvaroAbout, typeCommand, textKelvaroAbout, textEmpty, macroCommand, textKelvaro, shortcutAbout},
};

// The first row describes the menu itself, the second its one command. The command's macro is the
// name that the last row of FunctionTable registers, so the two must stay the same text.
unsigned char* const MenuTable[MENU_ROWS][MENU_COLUMNS] = {
    {menuCaption, textEmpty, textEmpty, menuStatus, textEmpty},
    {aboutCaption, textKelvaroAbout, textEmpty, aboutStatus, textEmpty},
};

// The same array as the category text; changing it changes both the category and the name by which
// the menu is found and deleted.
unsigned char* const MenuName = textKelvaro;
unsigned char* const BeforeMenuName = textHelp;

// The 9 bytes are the count, seven characters and the terminator. A longer name needs a new count,
// which the assertion below enforces.
unsigned char AddInManagerName[] = {7, 'K', 'e', 'l', 'v', 'a', 'r', 'o', 0};
static_assert(sizeof(AddInManagerName) == 7 + 2, "the count byte says 7");

// Adjacent literals are joined when compiling, so the notice becomes part of each alert text and
// counts towards its size.
#define KELVARO_NOTICE "Copyright (c) Kelvaro contributors"
unsigned char AboutAlertText[] = " Kelvaro Version 7.0\n\n" KELVARO_NOTICE;
unsigned char AddedAlertText[] = " Kelvaro successfully added\nVersion 7.0\n\n" KELVARO_NOTICE;
unsigned char RemovedAlertText[] = " Kelvaro successfully removed\nVersion 7.0\n\n" KELVARO_NOTICE;
#undef KELVARO_NOTICE

// Placeholder, characters and terminator in one alert buffer; the count in one byte.
static_assert(sizeof(AboutAlertText) <= ALERT_BUFFER_BYTES, "the About text fits the alert buffer");
// At the limit of 256 bytes a text is the placeholder, 254 characters and the terminator, so its
// length still fits the count byte.
static_assert(sizeof(AddedAlertText) <= ALERT_BUFFER_BYTES, "the added text fits the alert buffer");
static_assert(sizeof(RemovedAlertText) <= ALERT_BUFFER_BYTES, "the removed text fits the alert buffer");
