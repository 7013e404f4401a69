# CTest includes this after the test programs' lists of tests (see CMakeLists.txt here): the
# longest tests and their cost, so that a parallel run starts them first and does not end on a
# long tail. CTest measures costs itself only once it has run in a build folder, and a fresh
# clone has none. A cost is the test's seconds summed over the builds that run it (Release,
# AddressSanitizer, ThreadSanitizer) on two cores. Tests not listed cost 0 and follow in their own
# order; a name no longer in the suite is passed over. The host's, Ardour's and the benchmarks'
# tests carry their cost where they are added.
set(costs
    115 RandomSession.EveryRuleHoldsWhateverTheHostTheUserTheInstrumentAndTheMachineDo
    99 LibraryRandomTest.TwoHostsWithDamageFullDisksAndHeldLocksLoseNothing
    77 PanelLayout.EveryCommandAndTabCanBeReachedAndClickedAtEveryWidth
    46 Vst3AutomationTest.StateRestoresEveryValueWhileTheLockIsTakenAndLetGo
    41 PanelLayout.TheStatusLineIsReadableAtEveryWidth
    38 PanelInEditor.TheFirstFrameIsTheSettledFrame
    29 Vst2AutomationTest.StateRestoresEveryValueWhileTheLockIsTakenAndLetGo
    26 PanelLayout.LogoSitsInFreeSpaceAtEveryScale
    23 PanelPictures.EveryPageAtTwoScales
    17 EverySender.AllAtOnceLeaveTheInstrumentWhereTheyLeftThePlugIn
    17 PanelLayout.TheProgramNameIsShownInBothLayouts
    16 PanelPages.PanelScaleSurvivesAnyNumberOfOpenings
    16 PanelWithUnreadableStore.TheStatusLineTellsOfTheStoreUntilItCanBeRead
    15 BankStoreTest.AWriteNeverGoesAheadWhileAnotherModuleHoldsTheStore
    14 ConnectionCheck.FirstPanelOfAResetEngineOpensTheCheckAndTheTimedAboutBox
    14 EditOrder.ABurstOfBlocksWhileTheLockIsTakenHoldsNothingAfterItBack
    14 EditOrder.AValueStillOnItsWayHoldsOnAProgramTheInstrumentChooses
    14 Routing.SizeHandleDragResizesThePanelAndScalesOnRelease
    13 LibraryPageTest.AFailedWriteOfTheDefaultFileIsToldUntilOneSucceeds
    13 WidgetGallery.WritesEveryWidgetInItsStatesAtThreeScales
    12 ShellSize.PanelKeepsItsHeightOverManyOpenings
    11 LibraryPageTest.OpenDialogsKeepTheirProgramThroughAMerge
    10 BankStoreTest.AClosingEngineWaitsForHeldLocksOnceAndOnlyForUnsavedWork
    10 EditOrder.APanelEditWaitsOnlyForItsOwnParameterAndAProgramSelection
    10 LibraryPageTest.ALockHeldByAnotherInstanceIsToldUntilTheEditIsWritten
    10 PanelPages.SectionsAndControlsFollowScaleAndLayout
    9 BankStoreTest.ChangedBanksReachTheStoreAMomentLaterWithoutAShutDown
    9 HostTimeline.AFullBacklogNeverPlaysOutOfTurn
    9 PanelInEditor.ASectionZoomsAlikeAfterAPageRoundTrip
    9 PictureDecoding.LaterEditorsAndProcessorsDecodeNothing
    8 EndingNotes.ANoteOnThatHasNotLeftReachesTheNewPortWithItsNoteOffOrNotAtAll
    )
while(costs)
    list(POP_FRONT costs cost name)
    set_tests_properties(${name} PROPERTIES COST ${cost})
endwhile()
