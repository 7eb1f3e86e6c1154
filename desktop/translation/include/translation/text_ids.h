// The numbers of the interface texts the program asks for by name: the
// language tables (texts/*.txt) hold each of them, which the check
// tools/check_text_ids.py (ctest: text_ids) keeps true. Texts that belong to
// one window only are named beside it.
//
//   QMessageBox::warning(this, NoteCaption(), TextById(kBusyText));
#pragma once

namespace zindora::desktop {

// The status bar without an open archive, and while one closes.
inline constexpr int kNoArchiveText = 1;
inline constexpr int kClosingText = 800;
inline constexpr int kCancelText = 3;
// A command refused while the box is busy, and the way out of waiting for a
// launched program.
inline constexpr int kBusyText = 738;
inline constexpr int kProgramOpenText = 739;
inline constexpr int kStopWaitingText = 3043;
inline constexpr int kStopWaitingHintText = 3044;
inline constexpr int kBoxUnreadableText = 3041;
inline constexpr int kFolderNotFoundText = 3042;
inline constexpr int kOpenBoxFirstText = 3045;
inline constexpr int kFreeSpaceText = 3030;
// Sizes in words: one byte, bytes, kilobytes, megabytes.
inline constexpr int kByteText = 723;
inline constexpr int kBytesText = 724;
inline constexpr int kKilobytesText = 725;
inline constexpr int kMegabytesText = 726;
// The status bar's totals: of the whole box, and of the selection.
inline constexpr int kTotalsText = 718;
inline constexpr int kSelectionTotalsText = 727;
inline constexpr int kArchiveCommentText = 737;
// Deleting.
inline constexpr int kConfirmDeleteCaptionText = 3050;
inline constexpr int kConfirmDeleteText = 3051;
inline constexpr int kSelectToDeleteText = 3052;
// The progress window's captions, by operation.
inline constexpr int kAddingCaptionText = 3060;
inline constexpr int kExtractingCaptionText = 3061;
inline constexpr int kReadingCaptionText = 3062;
inline constexpr int kDeletingCaptionText = 3063;
// Self-extracting programs.
inline constexpr int kMakeSelfExtractorText = 733;
inline constexpr int kMakeText = 734;
inline constexpr int kSelfExtractorFailedText = 735;
// Folders the dialogs make.
inline constexpr int kNewFolderText = 3094;
inline constexpr int kFolderNotMadeText = 3136;
// Opening files of the box, and putting them back.
inline constexpr int kOpenText = 3110;
inline constexpr int kNotPutBackText = 3130;
inline constexpr int kChangedInEarlierRunText = 3131;
inline constexpr int kCopySavedAsText = 3133;
inline constexpr int kCopyStillAtText = 3134;
inline constexpr int kPutBackQuestionText = 3132;
inline constexpr int kNoTemporaryFolderText = 3135;
inline constexpr int kRunQuestionText = 3140;
inline constexpr int kRunText = 3141;
inline constexpr int kViewerCutText = 3150;
// The rescue of a damaged box.
inline constexpr int kRescueProgressText = 3170;
inline constexpr int kRescueQuestionText = 3171;
inline constexpr int kRescueNotRenamedText = 3172;
inline constexpr int kRescueFailedText = 3173;
inline constexpr int kRescueDoneText = 3174;
inline constexpr int kRescueInterruptedText = 3175;
// A second start refused.
inline constexpr int kLockOfAnotherUserText = 3180;
inline constexpr int kNotOurLockText = 3181;
inline constexpr int kLockNotMadeText = 3182;
inline constexpr int kFirstDoesNotAnswerText = 3183;

}  // namespace zindora::desktop
