# CTest includes this after the test programs' lists of tests (see CMakeLists.txt here): the
# longest tests and their cost, so that a parallel run starts them first and does not end on a
# long tail. CTest measures costs itself only once it has run in a build folder, and a fresh
# clone has none. A cost is the test's seconds summed over the builds that run it (Release,
# AddressSanitizer, ThreadSanitizer) on two cores. Tests not listed cost 0 and follow in their own
# order; a name no longer in the suite is passed over. The host's, Ardour's and the benchmarks'
# tests carry their cost where they are added.
set(costs
    115 RandomSession.EveryRuleHoldsWhateverTheHostTheUserTheInstrumentAndTheMachineDo
    100 LibraryRandomTest.TwoHostsWithDamageFullDisksAndHeldLocksLoseNothing
    95 Vst3AutomationTest.StateRestoresEveryValueWhileTheLockIsTakenAndLetGo
    57 PanelLayout.EveryCommandAndTabCanBeReachedAndClickedAtEveryWidth
    50 Vst2AutomationTest.StateRestoresEveryValueWhileTheLockIsTakenAndLetGo
    38 SessionTiming.WhatWaitedForTheEnginesLockIsNeverDueMoreThanASecondAheadOfTheHostsCalls
    34 PanelLayout.TheStatusLineIsReadableAtEveryWidth
    30 PanelInEditor.TheFirstFrameIsTheSettledFrame
    30 ProcessorParametersTest.AValueSetBeforeARestoreNeverReadsBackAfterIt
    30 OutputBackPressure.CallersKeepReturningWhileTheDeviceHangsAndNoNoteIsLeftSounding
    25 PanelPictures.EveryPageAtTwoScales
    23 PanelLayout.LogoSitsInFreeSpaceAtEveryScale
    22 EverySender.AllAtOnceLeaveTheInstrumentWhereTheyLeftThePlugIn
    21 SessionAgreement.AValueTheMessageThreadSetsAfterAWaitingProgramChangeHoldsOnIt
    21 SessionAgreement.AValueEqualToTheOneInUseSetAfterAWaitingProgramChangeHoldsOnIt
    17 Timing.RealTimePlayingAfterAWaitAndABypassOrARenderIsDueAtItsLatencyUnsqueezed
    16 SessionAgreement.AValueThatLandsAfterTheInstrumentsChoiceHoldsInThePlugIn
    16 PanelWithUnreadableStore.TheStatusLineTellsOfTheStoreUntilItCanBeRead
    15 SessionAgreement.AHostChoiceHeldUpInTheOutputsDriverAndTheInstrumentsChoiceEndOnOneProgram
    15 BankStoreTest.AWriteNeverGoesAheadWhileAnotherModuleHoldsTheStore
    14 SessionAgreement.ThePanelsAndTheInstrumentsChoicesCrossingOnTheWireEndOnOneProgram
    14 PanelPages.PanelScaleSurvivesAnyNumberOfOpenings
    14 ConnectionCheck.FirstPanelOfAResetEngineOpensTheCheckAndTheTimedAboutBox
    13 PanelLayout.TheProgramNameIsShownInBothLayouts
    13 LibraryPageTest.AFailedWriteOfTheDefaultFileIsToldUntilOneSucceeds
    13 EditOrder.ABurstOfBlocksWhileTheLockIsTakenHoldsNothingAfterItBack
    12 SessionTiming.AfterARateChangeToALowerLatencyIntervalsShrinkByNoMoreThanTheGlideAllows
    12 LibraryPageTest.OpenDialogsKeepTheirProgramThroughAMerge
    10 WidgetGallery.WritesEveryWidgetInItsStatesAtThreeScales
    10 SharedFiles.TwoProcessesWritingAtOnceLoseNothing
    10 SessionAgreement.AnEditOfThePanelsDuringABypassHoldsAfterIt
    10 SessionAgreement.AnEditBufferDumpAndTheInstrumentsChoiceCrossingOnTheWireEndOnOneEditBuffer
    10 Routing.SizeHandleDragResizesThePanelAndScalesOnRelease
    10 LibraryPageTest.ALockHeldByAnotherInstanceIsToldUntilTheEditIsWritten
    10 EditOrder.APanelEditWaitsOnlyForItsOwnParameterAndAProgramSelection
    10 BankStoreTest.AClosingEngineWaitsForHeldLocksOnceAndOnlyForUnsavedWork
    9 ShellSize.PanelKeepsItsHeightOverManyOpenings
    9 SessionTiming.ALongOfflineRenderWithAutomationAndControllersLeavesNoDelay
    9 PanelPages.SectionsAndControlsFollowScaleAndLayout
    9 BankStoreTest.ChangedBanksReachTheStoreAMomentLaterWithoutAShutDown
    )
while(costs)
    list(POP_FRONT costs cost name)
    set_tests_properties(${name} PROPERTIES COST ${cost})
endwhile()
