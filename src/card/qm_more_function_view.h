// QMMoreFunctionView: the action panel that slides in over a secret's card or detail sheet with
// four actions (share, "@TA", delete or remove, report) on a dark bar, and a clear control behind
// them, so that a tap off the buttons closes the panel.
//
// Made anew for each opening and shown in its owner's view under kTag; it removes itself from
// its superview once it has slid out. The delegate is held weakly. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/view.h"

class QMMoreFunctionView;

// The panel's owner: a secret's card or its detail sheet. Both answer a choice the same way, the
// owner's step for it and then the panel sliding out; they differ only in their steps.
class QMMoreFunctionViewDelegate {
 public:
  virtual ~QMMoreFunctionViewDelegate() = default;
  virtual void moreFunctionViewWillDismiss(QMMoreFunctionView& view) = 0;
  // The step for type (QMMoreFunctionView::Type; any other does nothing), then view.dismiss().
  virtual void moreFunctionViewDidChosenType(QMMoreFunctionView& view, int64_t type);

  // --- The owner's steps
  virtual void showSNSShareView() = 0;
  virtual void showContactPickerView() = 0;
  virtual void removeSecret() = 0;
  virtual void reportSecret() = 0;
};

class QMMoreFunctionView : public ui::View {
  NS_DECLARE_CLASS(QMMoreFunctionView)
 public:
  static constexpr int64_t kTag = 1000;
  enum Type : int64_t { kShare = 0, kAtTA = 1, kRemove = 2, kReport = 3 };
  static constexpr int64_t kButtonTagBase = 100;

  QMMoreFunctionView() = default;
  explicit QMMoreFunctionView(const gfx::Rect& frame);

  std::shared_ptr<QMMoreFunctionViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::weak_ptr<QMMoreFunctionViewDelegate>& delegate) { delegate_ = delegate; }
  bool isWriter() const { return isWriter_; }
  void setIsWriter(bool writer) { isWriter_ = writer; }

  // Slides in from the right edge of the screen into view.
  void showInView(const ui::ViewPtr& view);
  // Tells the delegate, then slides out and leaves its superview.
  void dismiss();
  void chosenFunction(ui::Button& button);
  // Builds the content, once (showInView builds it as well).
  void drawRect(const gfx::Rect& rect) override;

 private:
  void buildContent();

  std::weak_ptr<QMMoreFunctionViewDelegate> delegate_;
  bool isWriter_ = false;
  bool built_ = false;
};
