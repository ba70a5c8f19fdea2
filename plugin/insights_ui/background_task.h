// Work for a window done on Qt's thread pool, its result handed back on the window's thread. A
// failure is written to the error log and handed back as no result; a result that reaches a
// window already gone is dropped with it.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include "plugin/common/error_log.h"

namespace lexovar {

template <typename Result>
void RunInBackground(QObject* owner, std::string what, std::function<std::shared_ptr<const Result>()> work,
                     std::function<void(std::shared_ptr<const Result>)> done) {
  using TFinished = std::shared_ptr<const Result>;
  auto promise = std::make_shared<QPromise<TFinished>>();
  auto* watcher = new QFutureWatcher<TFinished>(owner);
  QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, done = std::move(done)] {
    watcher->deleteLater();
    done(watcher->future().resultCount() != 0 ? watcher->future().result() : nullptr);
  });
  watcher->setFuture(promise->future());
  promise->start();
  QThreadPool::globalInstance()->start([promise, work = std::move(work), what = std::move(what)] {
    try {
      promise->addResult(work());
    } catch (const std::exception& error) {
      ReportErrorQuietly(what + ": " + error.what());
    }
    promise->finish();
  });
}

}  // namespace lexovar
