// The extrusion modules: linear_extrude and rotate_extrude.
#include <memory>

#include "sorvane/deravuredur/modules/module_util.hpp"

namespace sorvane::modules {

namespace {

// The nominal height of an extrusion: the constant, or the height function at (0, 0). It
// is worked out while the module runs; a failure of the function is kept and raised where
// the height is used, so a ramp meets it when the object is evaluated.
class NominalHeight {
 public:
  // The height function is called at most once per run, here, and the outcome is stored, so later
  // readers share one value or one failure.
  explicit NominalHeight(const HeightArg& height) {
    if (const R* h = std::get_if<R>(&height)) {
      value_ = *h;
      return;
    }
    try {
      // The function takes its arguments one at a time: the first call fixes x = 0 and returns a
      // function, which is then applied to y = 0. Only an Error from either call is kept; any
      // other exception leaves the constructor.
      value_ = std::get<HeightFn>(height)(0)(0);
    } catch (const Error& e) {
      failure_ = e.what();
    }
  }
  R get() const {
    // Every call after a failure throws again, with the saved message in a new Error.
    if (failure_) throw Error(*failure_);
    return value_;
  }

 private:
  // After a failure this stays 0, but get() throws before it could be returned.
  R value_ = 0;
  std::optional<std::string> failure_;
};

using Nominal = std::shared_ptr<const NominalHeight>;

// An amount reached at the nominal height: a function of z as given, or a number x as
// (z / h0) · x.
FnRR ramp(const RampArg& e, const Nominal& h0) {
  // A function is passed through untouched and never looks at h0, which is why h0 may be null in
  // that case.
  if (const FnRR* g = std::get_if<FnRR>(&e)) return *g;
  // The closure shares ownership of h0, as it can be called long after the run that made it. With
  // x = 90 and a nominal height of 10, z = 5 gives 45 and z = 10 gives 90.
  return [x = std::get<R>(e), h0](R z) { return (z / h0->get()) * x; };
}

FnRR2 rampShift(const ShiftArg& e, const Nominal& h0) {
  if (const FnRR2* g = std::get_if<FnRR2>(&e)) return *g;
  return [p = std::get<R2>(e), h0](R z) {
    // Both components use the same fraction of the height: the pair (4, 2) with height 10 gives t
    // = 0.5 at z = 5, hence (2, 1).
    const R t = z / h0->get();
    return R2{t * p.x, t * p.y};
  };
}

// The empty optionals mean that an argument was not given, which differs from a given 0: twist = 0
// still sends linearExtrude down the general path.
struct LinearArgs {
  HeightArg height;
  bool center;
  std::optional<RampArg> twist;
  std::optional<RampArg> scale;
  std::optional<ShiftArg> translate;
  R r = 0;
};

std::vector<OVal> linearExtrude(const LinearArgs& a, const Children& children) {
  // Index 0 is the number form of twist and scale and the pair form of translate. Only these ramps
  // divide by the nominal height; functions of z do not need it.
  const bool numberRamp = (a.twist && a.twist->index() == 0) ||
                          (a.scale && a.scale->index() == 0) ||
                          (a.translate && a.translate->index() == 0);
  Nominal h0;
  // Otherwise h0 stays null and a height function is not called here at all. Any new use of h0
  // must be added to this condition.
  if (a.center || numberRamp) h0 = std::make_shared<const NominalHeight>(a.height);
  // The centring offset is a plain field, so a failing height function ends the run here.
  const R shiftZ = a.center ? -(h0->get() / 2) : 0;

  const R* constant = std::get_if<R>(&a.height);
  // Plain means a constant height and no twist, scale or translate. In that case the locals below
  // keep their default values and are not read.
  const bool plain = constant && !a.twist && !a.scale && !a.translate;
  std::optional<FnRR> twist, scale;
  std::optional<FnRR2> translate;
  Either<R, FnR2R> height;
  if (!plain) {
    if (a.twist) twist = ramp(*a.twist, h0);
    if (a.scale) scale = ramp(*a.scale, h0);
    if (a.translate) translate = rampShift(*a.translate, h0);
    if (constant) {
      height = *constant;
    } else {
      // This adapts the function from one argument at a time to a single point, so (3, 4) becomes
      // f(3)(4).
      height = FnR2R([f = std::get<HeightFn>(a.height)](R2 p) { return f(p.x)(p.y); });
    }
  }
  // Capturing by reference is fine because liftObjs2To3 calls the function before it returns. 3D
  // objects and other values among the children pass through unextruded.
  return liftObjs2To3(
      [&](const SymbolicObj2& o) {
        SymbolicObj3 obj = plain ? make3(ExtrudeR{a.r, o, *constant})
                                 : make3(ExtrudeRM{a.r, twist, scale, translate, o, height});
        // The shift wraps the finished extrusion, so the ramps still see z measured from the
        // uncentred base.
        if (!a.center) return obj;
        return make3(Translate3{R3{0, 0, shiftZ}, std::move(obj)});
      },
      children);
}

Grammar linearExtrudeGrammar(const Children& children) {
  // Each bind reads one argument and hands it on by copy to the next. Nothing is computed until
  // the innermost step, which wraps linearExtrude in an action, so no height function is called
  // during matching.
  return withExamples(
      {"linear_extrude(10) square(5);"},
      sorvane::bind(
          documented(argument<HeightArg>("height"), R{1}, "height to extrude to..."),
          [children](const HeightArg& height) {
            return sorvane::bind(
                documented(centerArg(), false, "center? (the z component)"),
                [children, height](const bool& center) {
                  return sorvane::bind(
                      documented(argument<OptRamp>("twist"), std::optional<R>(),
                                 "twist as we extrude, either a total amount to twist or a "
                                 "function..."),
                      [children, height, center](const OptRamp& twist) {
                        return sorvane::bind(
                            documented(argument<OptRamp>("scale"), std::optional<R>(),
                                       "scale according to this funciton as we extrude..."),
                            [children, height, center, twist](const OptRamp& scale) {
                              return sorvane::bind(
                                  documented(extrudeTranslateArg(), std::optional<R2>(),
                                             "translate according to this funciton as we "
                                             "extrude..."),
                                  [children, a = LinearArgs{height, center, twist, scale, {}, 0}](
                                      const OptShift& translate) {
                                    return sorvane::bind(documented(rArg(), R{0}, "round the top?"),
                                                         [children, a, translate](const R& r) {
                                                           // The captured record is const, so a copy receives
                                                           // the last two arguments in place of the empty
                                                           // translate and zero radius it was started with.
                                                           LinearArgs args = a;
                                                           args.translate = translate;
                                                           args.r = r;
                                                           return acting([children, args] {
                                                             return linearExtrude(args, children);
                                                           });
                                                         });
                                  });
                            });
                      });
                });
          }));
}

// The cap radius is present when the sweep does not close on itself. A comparison with NaN
// counts as different. The functions are called only when the earlier tests found nothing.
std::optional<R> capOf(R a, R r, const ShiftArg& translate, const RampArg& rotate) {
  const std::optional<R> open = r;
  // A sweep of 360 or 720 goes on to the next tests; 180 is partial and gets the cap radius at
  // once.
  if (isPartialTurn(a)) return open;
  if (const R2* p = std::get_if<R2>(&translate)) {
    if (p->x != 0 || p->y != 0) return open;
  } else {
    const FnRR2& g = std::get<FnRR2>(translate);
    // The offset must be the same at both ends of the sweep, though it may vary in between. An
    // exact comparison is used, so a tiny rounding difference counts as open.
    const R2 start = g(0);
    const R2 end = g(a);
    if (start.x != end.x || start.y != end.y) return open;
  }
  if (const R* rho = std::get_if<R>(&rotate)) {
    // A fixed rotation leaves the sweep closed only when it is a whole number of turns: 360 does,
    // 90 does not.
    if (isPartialTurn(*rho)) return open;
  } else {
    const FnRR& g = std::get<FnRR>(rotate);
    const R start = g(0);
    // What counts is the difference between the ends, not the values: from 30 to 390 is -360, a
    // whole turn, so the sweep is closed.
    if (isPartialTurn(start - g(a))) return open;
  }
  return std::nullopt;
}

Grammar rotateExtrudeGrammar(const Children& children) {
  return withExamples(
      {"rotate_extrude() translate(20) circle(10);"},
      sorvane::bind(documented(sweepAngleArg(), R{360}, "angle to sweep"), [children](const R& a) {
        return sorvane::bind(defaultTo(rArg(), R{0}), [children, a](const R& r) {
          return sorvane::bind(
              defaultTo(sweepTranslateArg(), R2{0, 0}),
              [children, a, r](const ShiftArg& translate) {
                return sorvane::bind(
                    defaultTo(argument<RampArg>("rotate"), R{0}),
                    [children, a, r, translate](const RampArg& rotate) {
                      return acting([children, a, r, translate, rotate] {
                        // The cap radius is a plain field: a failing function ends the run.
                        const std::optional<R> cap = capOf(a, r, translate, rotate);
                        return liftObjs2To3(
                            [&](const SymbolicObj2& o) {
                              return make3(RotateExtrude{a, cap, translate, rotate, o});
                            },
                            children);
                      });
                    });
              });
        });
      }));
}

}  // namespace

Grammar linearExtrudeModule(const Children& children) { return linearExtrudeGrammar(children); }

Grammar rotateExtrudeModule(const Children& children) { return rotateExtrudeGrammar(children); }

}  // namespace sorvane::modules
